// The states and keyword tables of the PJL reply tokenizer: its whole knowledge of the reply vocabulary.
#include "pjl_tokenizer.h"

namespace lumdat {
namespace {

// Adjacent string literals join, so a keyword written with CRLF matches only when the line ends
// right behind the word.
#define CRLF "\r\n"
// The row's number becomes the token's value. The action then wants the rest of the line, its CR
// LF and a form feed directly after it.
#define VALUE_LINE(text, value) {text, kActEmitValueLine, nullptr, nullptr, value}
// MatchKeyword stops at the null keyword, so every table has to end with this row.
#define END_ROW {nullptr, 0, nullptr, nullptr, 0}

// Tables point to states and states point back to tables, so the states are declared before either
// is defined.
extern const TokenState kInfoState, kInquireState, kConfigState, kBinStatusState, kEmulInfoState;
extern const TokenState kPaperState, kLevelState, kMediaState, kLockState, kTrayNameState, kBinValueState;

const TokenKeyword kStartKeywords[] = {
    {"INFO", kActSwitchState, &kInfoState, nullptr, 0},
    {"INQUIRE", kActSwitchState, &kInquireState, nullptr, 0},
    END_ROW,
};

const TokenKeyword kInfoKeywords[] = {
    {"CONFIG" CRLF, kActSwitchState, &kConfigState, nullptr, 0},
    {"OUTBINSTATUS" CRLF, kActSwitchState, &kBinStatusState, nullptr, 0},
    {"HLCS" CRLF, kActSwitchState, &kEmulInfoState, nullptr, 0},
    END_ROW,
};

// The row stores its own key before switching, because the value state that follows emits under
// that key.
#define INQ(text, state) {text CRLF, kActKeySwitchState, &state, nullptr, 0}
// Row order is part of the interface: the key is 0x10000 plus the row index. INTRAY1QUANT is row 7
// and yields 0x10007, which kTrayKeys in reply_apply.cpp reads as the level of tray 3. Inserting
// or moving a row shifts every later key.
const TokenKeyword kInquireKeywords[] = {
    INQ("INTRAY1SIZE", kPaperState),    INQ("INTRAY2SIZE", kPaperState),
    INQ("INTRAY3SIZE", kPaperState),    INQ("INTRAY4SIZE", kPaperState),
    INQ("INTRAYLCTSIZE", kPaperState),  INQ("INTRAYMSIZE", kPaperState),
    INQ("INTRAYINSERTERSIZE", kPaperState),
    INQ("INTRAY1QUANT", kLevelState),   INQ("INTRAY2QUANT", kLevelState),
    INQ("INTRAY3QUANT", kLevelState),   INQ("INTRAY4QUANT", kLevelState),
    INQ("INTRAYLCTQUANT", kLevelState),
    INQ("INTRAY1MEDIA", kMediaState),   INQ("INTRAY2MEDIA", kMediaState),
    INQ("INTRAY3MEDIA", kMediaState),   INQ("INTRAY4MEDIA", kMediaState),
    INQ("INTRAYLCTMEDIA", kMediaState), INQ("INTRAYMMEDIA", kMediaState),
    INQ("INTRAY1", kLockState),         INQ("INTRAY2", kLockState),
    INQ("INTRAY3", kLockState),         INQ("INTRAY4", kLockState),
    INQ("INTRAYLCT", kLockState),       INQ("INTRAYMULTI", kLockState),
    INQ("FRONTCOVERPRINTTRAY", kTrayNameState), INQ("SLIPSHEETPRINTTRAY", kTrayNameState),
    INQ("CHAPTERPRINTTRAY1", kTrayNameState),   INQ("CHAPTERPRINTTRAY2", kTrayNameState),
    END_ROW,
};

// The row index is added to 0x50000 here, and ParseConfigDeviceSection tests the resulting
// numbers. DISKSTORAGE has to stay ahead of DISK, since the first row that is a prefix of the text
// wins.
const TokenKeyword kConfigKeywords[] = {
    {"MEMORY=", kActEmitNumberExpect, nullptr, CRLF, 0},
    {"MEMORY = ", kActEmitNumberExpect, nullptr, CRLF, 0},
    {"IN TRAYS ", kActEmitList, nullptr, nullptr, 0},
    {"DUPLEX", kActSkipList, nullptr, nullptr, 0},
    {"MSU", kActSkipList, nullptr, nullptr, 0},
    {"DISKSTORAGE", kActSkipList, nullptr, nullptr, 0},
    {"DISK", kActSkipList, nullptr, nullptr, 0},
    {"OUT TRAYS", kActEmitList, nullptr, nullptr, 0},
    {"PUNCH", kActEmitList, nullptr, nullptr, 0},
    {"VERSION", kActEmitList, nullptr, nullptr, 0},
    END_ROW,
};

// The bin's key is kept while kBinValueState is pushed on top, so the value token carries the key
// of its bin.
#define BIN(text) {text, kActKeyPushState, &kBinValueState, nullptr, 0}
// For an unknown value such as "UPPER=JAM" neither state on the stack matches. The push is
// dropped, the line is skipped, and the next bin is read normally.
const TokenKeyword kBinStatusKeywords[] = {
    BIN("UPPER="),
    BIN("OPTIONALOUTPUTBIN2="), BIN("OPTIONALOUTPUTBIN3="), BIN("OPTIONALOUTPUTBIN4="),
    BIN("OPTIONALOUTPUTBIN5="), BIN("OPTIONALOUTPUTBIN6="), BIN("OPTIONALOUTPUTBIN7="),
    BIN("OPTIONALOUTPUTBIN8="), BIN("OPTIONALOUTPUTBIN9="), BIN("OPTIONALOUTPUTBIN10="),
    BIN("FINISHERSHIFT="), BIN("FINISHERPROOF="), BIN("FINISHERBOOKLET="),
    END_ROW,
};

// These tokens point into the reply just behind the equals sign. The text is not terminated there,
// so readers must stop at the CR.
const TokenKeyword kEmulInfoKeywords[] = {
    {"MEMORYUSAGE=", kActEmitTextReference, nullptr, nullptr, 0},
    {"IMAGEROTATION=", kActEmitTextReference, nullptr, nullptr, 0},
    {"OTHER=", kActEmitTextReference, nullptr, nullptr, 0},
    END_ROW,
};

const TokenKeyword kPaperKeywords[] = {
#define REPLY_WORD(text, value) VALUE_LINE(text, value),
#include "tables/reply_papers.def"
#undef REPLY_WORD
    END_ROW,
};

// Fill levels become percentages: "3/5" is stored as 60.
const TokenKeyword kLevelKeywords[] = {
    VALUE_LINE("END", 0), VALUE_LINE("1/5", 20), VALUE_LINE("2/5", 40),
    VALUE_LINE("3/5", 60), VALUE_LINE("4/5", 80), VALUE_LINE("FULL", 100),
    END_ROW,
};

const TokenKeyword kMediaKeywords[] = {
#define REPLY_WORD(text, value) VALUE_LINE(text, value),
#include "tables/reply_media.def"
#undef REPLY_WORD
    END_ROW,
};

const TokenKeyword kLockKeywords[] = {VALUE_LINE("LOCKED", 1), VALUE_LINE("UNLOCKED", 0), END_ROW};

const TokenKeyword kTrayNameKeywords[] = {
#define REPLY_WORD(text, value) VALUE_LINE(text, value),
#include "tables/reply_trays.def"
#undef REPLY_WORD
    END_ROW,
};

// The line end belongs to the keyword because kActEmitValuePop does not consume one itself. After
// the pop the cursor stands at the next bin's line.
#define BIN_VALUE(text, value) {text CRLF, kActEmitValuePop, nullptr, nullptr, value}
const TokenKeyword kBinValueKeywords[] = {
    BIN_VALUE("READY", 0), BIN_VALUE("PAPEREXIST", 1), BIN_VALUE("FULL", 2), BIN_VALUE("ERROR", 0),
    END_ROW,
};

// A form feed here is a syntax error, while an unknown category is skipped up to its form feed and
// ends as a finished section without tokens.
const TokenState kInfoState = {0, kDefSkipSection, 0, kInfoKeywords};
const TokenState kInquireState = {0, kDefSkipSection, 0x10000, kInquireKeywords};
// Accepting is 1 in the line-based states because their sections hold any number of lines and may
// end at any line start. The upper half of the key base is the section number that ParsePjlReply
// switches on.
const TokenState kConfigState = {1, kDefSkipLine, 0x50000, kConfigKeywords};
const TokenState kBinStatusState = {1, kDefSkipLine, 0x80000, kBinStatusKeywords};
const TokenState kEmulInfoState = {1, kDefSkipLine, 0x90000, kEmulInfoKeywords};
// The value states leave the key base at 0: their actions emit under the key stored by the row
// that led here.
const TokenState kPaperState = {0, kDefSkipSection, 0, kPaperKeywords};
const TokenState kLevelState = {0, kDefSkipSection, 0, kLevelKeywords};
const TokenState kMediaState = {0, kDefSkipSection, 0, kMediaKeywords};
const TokenState kLockState = {0, kDefSkipSection, 0, kLockKeywords};
const TokenState kTrayNameState = {0, kDefSkipSection, 0, kTrayNameKeywords};
const TokenState kBinValueState = {0, kDefSkipSection, 0, kBinValueKeywords};

}  // namespace

const TokenState kPjlStartState = {0, kDefSkipSection, 0, kStartKeywords};

}  // namespace lumdat
