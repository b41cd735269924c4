// Name tables of the model-description statements, one row a line; each ends with its default row.
#include "model/model_tables.h"

namespace hlcs::core {

// Gives the words of model statements their numbers; the row with the null name closes each table
// and holds the number for an unlisted word, so new rows go before it.
const NameTableRow kUiTypeTable[] = {
    {"PickOne", 1},         {"PickMany", 2},      {"Boolean", 4},       {"Numeric", 8},
    {"String", 0x10},       {"PickPage", 0x101},  {"PickSlot", 0x201},  {"FontTbl", 0x401},
    {"Identity", 0x1000},   {"TypeUnknown", 0x2000},
    {nullptr, 1},
};
// An unlisted word gets 1, the same number as MultiByte.
const NameTableRow kCharsetTable[] = {
    {"MultiByte", 1}, {"ASCII", 2}, {"Numeric", 4}, {"Capital", 8}, {"Small", 0x10},
    {nullptr, 1},
};
const NameTableRow kDisplayTable[] = {
    {"Password", 0x100}, {"ShowCapital", 0x200}, {"ShowSmall", 0x400},
    {nullptr, 0},
};
const NameTableRow kBooleanTable[] = {
    {"True", 1}, {"False", 0},
    {nullptr, 0},
};
const NameTableRow kCommandPositionTable[] = {
    {"JobStart", 1}, {"JobEnd", 2}, {"PageStart", 3}, {"PageEnd", 4}, {"DocReset", 5},
    {nullptr, 0},
};
const NameTableRow kCommandLineKindTable[] = {
    {"Command", 1}, {"Type", 2},
    {nullptr, 0},
};
const NameTableRow kCommandEntryTable[] = {
    {"GroupType", 1}, {"StringType", 2}, {"FontType", 4},
    {nullptr, 0},
};
// No operator may be numbered 0, because EmitPending takes 0 as no operator waiting and adds no
// cell.
const NameTableRow kOperatorTable[] = {
    {"==", 1}, {"!=", 2}, {"&&", 3}, {"||", 4}, {"!", 5}, {">", 6}, {"<", 7}, {">=", 8}, {"<=", 9},
    {nullptr, 0},
};
const NameTableRow kAlertIconTable[] = {
    {"MB_ICONEXCLAMATION", 0x30}, {"MB_ICONINFORMATION", 0x40}, {"MB_ICONQUESTION", 0x20}, {"MB_ICONSTOP", 0x10},
    {nullptr, -1},
};
// MB_OK is 0, so the default has to differ from 0: Style narrows -1 to 0xffff, which keeps an
// unlisted name apart from MB_OK.
const NameTableRow kAlertButtonTable[] = {
    {"MB_ABORTRETRYIGNORE", 2}, {"MB_OK", 0}, {"MB_OKCANCEL", 1}, {"MB_RETRYCANCEL", 5}, {"MB_YESNO", 4},
    {"MB_YESNOCANCEL", 3},
    {nullptr, -1},
};
// AlertAtOnce is 0 too, hence the -1 here.
const NameTableRow kAlertModeTable[] = {
    {"AlertAtOnce", 0}, {"AlertProperty", 1}, {"AlertOkApply", 2}, {"AlertDialog", 3},
    {nullptr, -1},
};

}  // namespace hlcs::core
