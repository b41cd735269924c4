// hlcs model check run as a process: what it reports for the sample and for faulty model files.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "sysroot_fixture.h"
#include "tool_runner.h"

namespace hlcs::test {
namespace {

struct CheckRun {
  int code = -1;
  std::string out;
};

// Check - runs "hlcs model check FILE" and captures its output (both streams).
CheckRun Check(const std::string& file) {
  std::string command = std::string(HLCS_TOOL_PATH) + " model check '" + file + "' 2>&1";
  CheckRun r;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return r;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) r.out.append(buffer, n);
  int status = pclose(p);
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

std::string Fixture(const std::string& name) { return SourceDir() + "/tests/fixtures/models/" + name; }

TEST(ModelCheckCommand, SampleCompilesWithoutWritingACacheFile) {
  CheckRun r = Check(SourceDir() + "/samples/models/TV15C170.dat");
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("items: 360\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("KPD_IDC_PRESET_CHOICE_PAPERSIZE: PickPage, setting 8, 6 options, default IDS_PAPERSIZE_A4"),
            std::string::npos);
  // A repeat whose own key has no setting names its options as the repeated item's values.
  EXPECT_NE(r.out.find("  KPD_IDC_EDIT_STATUS_PRINTSIZE: PickOne, repeats KPD_IDC_PRESET_CHOICE_PRINTSIZE, setting 0, "
                       "4 options, default IDS_PRINTSIZE_SAME\n    options: IDS_PRINTSIZE_SAME IDS_PAPERSIZE_A4 "
                       "IDS_PAPERSIZE_A3 IDS_PAPERSIZE_LETTER\n"),
            std::string::npos) << r.out;
  EXPECT_NE(r.out.find("0 not accepted, 0 dropped for syntax"), std::string::npos);
  EXPECT_NE(r.out.find("page geometry: 10 paper and resolution pairs offered, 0 without a printable-area row\n"),
            std::string::npos) << r.out;
  // The report holds only the notes on the alerts' buttons fields, each saying what the mode shows.
  const std::vector<std::string> report = LinesOf(r.out, "  line ");
  ASSERT_EQ(report.size(), 3u) << r.out;
  for (const std::string& line : report) EXPECT_NE(line.find(": note: *Alert "), std::string::npos) << line;
  EXPECT_NE(report[0].find("StapleA5Alert: its buttons field (MB_OKCANCEL) does not choose the box's buttons; its "
                           "mode does (AlertProperty: OK and Cancel)"),
            std::string::npos) << report[0];
  EXPECT_NE(report[1].find("DuplexFilmAlert: its buttons field (MB_OK) does not choose the box's buttons; its mode "
                           "does (AlertAtOnce: OK)"),
            std::string::npos) << report[1];
  // The sheets' setting controls it leaves without an item are those of the index tabs, which it does not offer.
  const size_t unbound = r.out.find("sheet controls of a setting without its item: 2\n");
  ASSERT_NE(unbound, std::string::npos) << r.out;
  const size_t unavailable = r.out.find("sheet controls bound to no setting", unbound);  // the next list
  EXPECT_EQ(LinesOf(r.out.substr(unbound, unavailable - unbound), "  KPD_IDD_"),
            (std::vector<std::string>{
                "  KPD_IDD_OTHERS control 2818 KPD_IDC_OTHERS_CHOICE_INDEX_ROTATION (setting 197): not offered",
                "  KPD_IDD_OTHERS control 2807 KPD_IDC_OTHERS_CHOICE_INDEX (setting 195): not offered"}));
  struct stat st;
  EXPECT_NE(stat((SourceDir() + "/samples/models/TV15C170.BCS").c_str(), &st), 0);
}

// Model check names each setting control of the sheets a model leaves without an item, or with an item that does
// not offer its setting: once a radio list, a spin never (it shows its edit's setting), a control that shares
// another's key as that key is bound.
TEST(ModelCheckCommand, NamesTheSheetsSettingControlsWithoutTheirItem) {
  CheckRun r = Check(Fixture("sheet_bindings.dat"));
  struct Case {
    const char* text;
    size_t count;  // how many lines hold the text
  } cases[] = {
      {"  KPD_IDD_PRESET control 2009 KPD_IDC_PRESET_CHOICE_MEDIATYPE (setting 54): not offered", 1},
      {"  KPD_IDD_PRESET control 2007 KPD_IDC_PRESET_CHOICE_SOURCETRAY (setting 13): no item", 1},
      {"  KPD_IDD_BASIC control 2017 KPD_IDC_PRESET_CHOICE_PAPERSIZE2 (setting 8): no item", 1},
      {"  KPD_IDD_PRESET control 2017 ", 0},
      {"  KPD_IDD_PRESET control 2026 KPD_RADIOLIST_1 (setting 7): no item", 1},
      {" KPD_RADIOLIST_1 ", 1},
      {" control 2030 ", 0},
      {" control 2078 ", 0},
      {"  KPD_IDD_DIALOG_OPTION control 2617 KPD_IDC_OPTION_CHOICE_TOTALRAM (setting 10012): no item", 1},
      {"  KPD_IDD_MAINTENANCE ", 0},
  };
  for (const Case& c : cases) {
    const std::vector<std::string> lines = LinesOf(r.out);
    EXPECT_EQ(size_t(std::count_if(lines.begin(), lines.end(),
                                   [&](const std::string& l) { return l.find(c.text) != std::string::npos; })),
              c.count)
        << c.text << "\n" << r.out;
  }
}

// Model check names each check box, list and edit of the sheets and their dialogs that no setting binds, that the
// model gives no item and that no feature of the driver serves: the sheets show it unavailable. A model's item takes
// the control off the list; the common file dialogs' and the features' own controls are never on it.
TEST(ModelCheckCommand, NamesTheSheetControlsNothingBinds) {
  const std::string header = "sheet controls bound to no setting and given no item, shown unavailable: ";
  const auto listed = [&](const CheckRun& r) {
    const size_t at = r.out.find(header);
    EXPECT_NE(at, std::string::npos) << r.out;
    return at == std::string::npos ? std::vector<std::string>() : LinesOf(r.out.substr(at), "  KPD_");
  };
  const CheckRun sample = Check(SourceDir() + "/samples/models/TV15C170.dat");
  const CheckRun bindings = Check(Fixture("sheet_bindings.dat"));
  EXPECT_EQ(sample.code, 0) << sample.out;
  const std::vector<std::string> inSample = listed(sample), inBindings = listed(bindings);
  struct Case {
    const char* text;
    size_t sample, bindings;  // how many listed lines hold the text
  } const cases[] = {
      {"  KPD_IDD_DIALOG_DENSITY control 3031 KPD_IDC_DENSITY_EDIT_TEXT (edit)", 1, 1},
      {"  KPD_IDD_DIALOG_DENSITY control 3029 KPD_IDC_DENSITY_CHOICE_TYPE_DENSITY (list)", 1, 1},
      {"  KPD_IDD_DIALOG_USER_PQC control 2638 KPD_IDC_USER_QUALITY_CHOICE_AUTOCOR (check box)", 1, 1},
      // The sample's item makes it open the colour-matching dialog.
      {"  KPD_IDD_DIALOG_USER_PQC control 2283 KPD_IDC_USER_QUALITY_CHOICE_ICMPROGRAM (check box)", 0, 1},
      {"  KPD_IDD_ADVANCED ", 0, 0},  // bound by their keys
      {"  KPD_IDD_DIALOG_AUTHENTICATION ", 0, 0},
      {" KPD_FILE", 0, 0},                     // the file dialogs' name and type boxes
      {"  KPD_IDD_DIALOG_LIMITATION ", 0, 0},  // the lock feature's
      {" control 2383 ", 0, 0},                // the font feature's chosen face
  };
  for (const Case& c : cases) {
    const auto count = [&](const std::vector<std::string>& lines) {
      return size_t(std::count_if(lines.begin(), lines.end(),
                                  [&](const std::string& l) { return l.find(c.text) != std::string::npos; }));
    };
    EXPECT_EQ(count(inSample), c.sample) << c.text << "\n" << sample.out;
    EXPECT_EQ(count(inBindings), c.bindings) << c.text << "\n" << bindings.out;
  }
  EXPECT_NE(sample.out.find(header + std::to_string(inSample.size()) + "\n"), std::string::npos);
}

TEST(ModelCheckCommand, FaultyFilesSayWhatWasPassedOverOrWhereReadingStopped) {
  struct Case {
    const char* file;
    int code;
    std::vector<std::string> texts;
  } cases[] = {
      {"second_exclusive.dat", 1,
       {"1 taken in part;", "line 9: *Exclusive: 1 rows after the first Exclusive statement not linked",
        "stopped: line 9: *Exclusive: 1 rows after the first Exclusive statement not linked\n"}},
      {"dropped_statements.dat", 1,
       {"file version \"\"9.00\"\" (not 9.00",
        "4 not accepted, 2 dropped for syntax, 0 taken in part; lines outside any statement: 1\n",
        "line 3: a line outside any statement, passed over (a statement starts with '*' at the start of a line; the "
        "*FileVersion statement of line 2 before it ends at line 2): \"*OpenUI *KPD_RADIOLIST_1: PickOne\"",
        "line 5: syntax error in *KPD_IDC_PRESET_CHOICE_COLOR",
        "line 8: syntax error in *CommandString", "line 9: *Judge 1: not accepted (refused by its statement)",
        "line 11: *Unknown: not accepted (unknown keyword)",
        "line 12: *OpenUI *KPD_NO_SUCH_ITEM: not accepted (its item is no known key symbol)",
        "stopped: line 3: a line outside any statement, passed over", "(and 6 more passed over: hlcs model check names "
        "them)\n"}},
      {"unterminated_block.dat", 1, {"stopped: the statement of line 6 is not finished"}},
      {"no_final_line_end.dat", 1, {"stopped: the statement of line 4"}},
      {"binary.dat", 1, {"no items"}},
      {"empty.dat", 1, {"is empty"}},
      {"missing.dat", 1, {"cannot read"}},
  };
  for (const auto& c : cases) {
    CheckRun r = Check(Fixture(c.file));
    EXPECT_EQ(r.code, c.code) << c.file << "\n" << r.out;
    for (const auto& t : c.texts) EXPECT_NE(r.out.find(t), std::string::npos) << c.file << ": " << t << "\n" << r.out;
  }
}

// One statement of the sample replaced (to "" removes its line).
struct Edit {
  std::string from, to;
};

std::string SampleWith(const std::vector<Edit>& edits) {
  std::string model = ReadHostFile(SourceDir() + "/samples/models/TV15C170.dat");
  for (const Edit& e : edits) {
    const size_t at = model.find(e.from);
    if (at == std::string::npos) return {};
    const size_t end = e.to.empty() ? model.find('\n', at) + 1 : at + e.from.size();
    model.replace(at, end - at, e.to);
  }
  return model;
}

// LineOf - the number of the first line that starts with `start`; 0 when none does.
uint32_t LineOf(const std::string& text, const std::string& start) {
  uint32_t line = 1;
  for (size_t at = 0; at < text.size(); at = text.find('\n', at) + 1, ++line) {
    if (text.compare(at, start.size(), start) == 0) return line;
    if (text.find('\n', at) == std::string::npos) break;
  }
  return 0;
}

std::string At(uint32_t line, const std::string& what) { return "line " + std::to_string(line) + ": " + what; }

constexpr char kA5At600[] =
    "*PageValue *KPD_IDC_PRESET_CHOICE_PAPERSIZE IDS_PAPERSIZE_A5: IDS_RESOLUTION_600 IDC_PRESET_RADIO_PORTRAIT ";
constexpr char kA5At1200[] =
    "*PageValue *KPD_IDC_PRESET_CHOICE_PAPERSIZE IDS_PAPERSIZE_A5: IDS_RESOLUTION_1200 IDC_PRESET_RADIO_PORTRAIT ";
constexpr char kA5Option[] = "*KPD_IDC_PRESET_CHOICE_PAPERSIZE IDS_PAPERSIZE_A5:";

// A fault in the sample, what the check names (each text found at the line that starts with `at`, or anywhere
// when `at` is empty) and why printer add refuses the model (how its reason starts, at a line the same way; no
// text when the model is added).
struct Fault {
  const char* name;
  std::vector<Edit> edits;
  std::vector<std::pair<std::string, std::string>> texts;  // {line start, text}
  std::pair<std::string, std::string> refusal;              // {line start, text}
  int gaps;  // paper and resolution pairs without a printable-area row
};

std::vector<Fault> Faults() {
  const std::string a5 = std::string(" IDS_PAPERSIZE_A5 at ");
  const std::string noRow = ": no printable-area row (*PageValue), so its pages keep the page geometry set before them";
  // Lines of the sample: the last of the job start's group, the Exclusive statement (one row a line after it) and
  // the last of the file.
  const std::string sample = ReadHostFile(SourceDir() + "/samples/models/TV15C170.dat");
  const std::string jobStartEnd = std::to_string(LineOf(sample, "*CommandGroup: JobEnd") - 1);
  const uint32_t exclusive = LineOf(sample, "*Exclusive:");
  const std::string last = std::to_string(std::count(sample.begin(), sample.end(), '\n'));
  const std::string duplexEntry = " Type : GroupType KPD_IDC_EDIT_CHOICE_DUPLEX\n";
  const uint32_t duplexLine = LineOf(sample, duplexEntry.substr(0, duplexEntry.size() - 1));
  const std::string groupRest = "lines " + std::to_string(duplexLine) + " to " + jobStartEnd + " are passed over";
  const std::string row2 = "  KPD_IDC_FINISH_CHOICE_STAPLE_TYPE StapleOff NULL StapleTypeRules NULL NULL NULL NULL\n";
  const std::string row16 = "  KPD_IDC_PRINTQUALITY_BUTTON_STATUS NULL NULL NULL NULL ToSettingsStatus NULL NULL\n";
  const std::string nulRow = std::string(2, '\0') + row2.substr(2);
  const std::string outside = " outside any statement, passed over (a statement starts with '*' at the start of a "
                              "line; the *Exclusive statement of line " + std::to_string(exclusive) +
                              " before them ends at line ";
  // The start and the end of the duplex item's Exclusive row.
  const std::string duplexRow = "\n  KPD_IDC_EDIT_CHOICE_DUPLEX NULL ";
  const std::string duplexRowEnd = " DuplexFilmAlert NoDuplexOnFilm NULL NULL\n";
  const uint32_t duplexOn = LineOf(sample, " Command : DuplexOn {");
  const std::string none = ", so the field names none";
  return {
      {"a one-byte typo in the duplex item",
       {{"*OpenUI *KPD_IDC_EDIT_CHOICE_DUPLEX:", "*OpenUI *KPD_IDC_EDIT_CHOICE_DUPLEY:"}},
       {{"*OpenUI *KPD_IDC_EDIT_CHOICE_DUPLEY:",
         "*OpenUI *KPD_IDC_EDIT_CHOICE_DUPLEY: not accepted (its item is no known key symbol)"},
        {"*KPD_IDC_EDIT_CHOICE_DUPLEX True:",
         "*KPD_IDC_EDIT_CHOICE_DUPLEX True: not accepted (its item KPD_IDC_EDIT_CHOICE_DUPLEX is not open)"},
        {"", "every job needs the item KPD_IDC_EDIT_CHOICE_DUPLEX for its *CommandGroup JobStart (line "}},
       {"", "every job needs the item "}, 0},
      {"a one-byte typo in the job start's duplex entry",
       {{"GroupType KPD_IDC_EDIT_CHOICE_DUPLEX\n", "GroupType KPD_IDC_EDIT_CHOICE_DUPLEKS\n"}},
       {{"*CommandGroup: JobStart", "*CommandGroup JobStart: the entry GroupType KPD_IDC_EDIT_CHOICE_DUPLEKS names "
                                    "no item (no key of that name): every job goes without it"},
        {"", "every job would go without the entry GroupType KPD_IDC_EDIT_CHOICE_DUPLEKS of its *CommandGroup "
             "JobStart (line "}},
       {"", "every job would go without the entry GroupType KPD_IDC_EDIT_CHOICE_DUPLEKS"}, 0},
      {"an unknown key in the else list of unstapled jobs",
       {{" } Else {\n  Type : StringType 3", " } Else {\n  Type : GroupType KPD_IDC_FINISH_CHOICE_STAPLE_TYPO"}},
       {},
       {"*CommandGroup: JobStart", "*CommandGroup JobStart: the entry GroupType KPD_IDC_FINISH_CHOICE_STAPLE_TYPO "
                                   "names no item (no key of that name): jobs where StapleOn does not hold go "
                                   "without it"},
       0},
      {"an unknown key in the job end, which no job writes",
       {{"GroupType KPD_IDC_USER_QUALITY_CHOICE_RESOLUTION 1", "GroupType KPD_IDC_USER_QUALITY_CHOICE_RESOLUTON 1"}},
       {},
       {"*CommandGroup: JobEnd", "*CommandGroup JobEnd: the entry GroupType KPD_IDC_USER_QUALITY_CHOICE_RESOLUTON "
                                 "names no item (no key of that name): it is left out"},
       0},
      {"A5 without its 1200 dpi row",
       {{kA5At1200, ""}},
       {{kA5Option, "*KPD_IDC_PRESET_CHOICE_PAPERSIZE" + a5 + "IDS_RESOLUTION_1200" + noRow}},
       {}, 1},
      {"A5 at 600 dpi with a row for duplex pages only",
       {{kA5At600, std::string(kA5At600) + "KPD_IDC_EDIT_CHOICE_DUPLEX True "}},
       {{kA5Option, "*KPD_IDC_PRESET_CHOICE_PAPERSIZE" + a5 + "IDS_RESOLUTION_600" + noRow}},
       {}, 1},
      {"A5 at 600 dpi with rows for duplex and simplex pages",
       {{kA5At600, std::string(kA5At600) + "KPD_IDC_EDIT_CHOICE_DUPLEX True \"142 142 3212 4676 3496 4960\"\n" +
                       kA5At600 + "KPD_IDC_EDIT_CHOICE_DUPLEX False "}},
       {},
       {}, 0},
      {"no staple position item, which stapled jobs need",
       {{"*OpenUI *KPD_IDC_FINISH_CHOICE_STAPLE_TYPE: PickOne\n*OptionCommand: {\"@PJL SET STAPLEPOSITION = \" "
         "\"<0D0A>\"}\n*KPD_IDC_FINISH_CHOICE_STAPLE_TYPE IDB_E_STP_1L_P: \"TOPLEFT\"\n"
         "*KPD_IDC_FINISH_CHOICE_STAPLE_TYPE IDB_E_STP_1R_P: \"TOPRIGHT\"\n"
         "*KPD_IDC_FINISH_CHOICE_STAPLE_TYPE IDB_E_STP_2L_P: \"LEFT2\"\n"
         "*DefaultKPD_IDC_FINISH_CHOICE_STAPLE_TYPE: IDB_E_STP_1L_P\n*CloseUI: *KPD_IDC_FINISH_CHOICE_STAPLE_TYPE\n",
         "\n"},
        {"*OpenUI *KPD_IDC_FINISH_CHOICE_STAPLE_TYPE_LAND: Identity *KPD_IDC_FINISH_CHOICE_STAPLE_TYPE\n"
         "*CloseUI: *KPD_IDC_FINISH_CHOICE_STAPLE_TYPE_LAND\n", "\n"},
        {"{ KPD_IDC_FINISH_CHOICE_STAPLE_TYPE Default }", "{ KPD_IDC_FINISH_CHOICE_STAPLE_TYPE 0 }"}},
       {{"*CommandGroup: JobStart", "*CommandGroup JobStart: jobs where StapleOn holds need the item "
                                    "KPD_IDC_FINISH_CHOICE_STAPLE_TYPE, which the model lacks: the driver cancels them"}},
       {}, 0},
      // A model cut short without a word: each cut is named at its line, and refused.
      {"a mistyped entry type in the job start, whose item's key then ends the group",
       {{duplexEntry, " Type : GroupTyp KPD_IDC_EDIT_CHOICE_DUPLEX\n"}},
       {{"", "1 taken in part; lines outside any statement: 0\n"}},
       {" Type : GroupTyp ", "*CommandGroup JobStart: \"Type : GroupTyp KPD_IDC_EDIT_CHOICE_DUPLEX\": GroupTyp is no "
                             "entry type (GroupType, StringType or FontType), so the line makes no command; then "
                             "KPD_IDC_EDIT_CHOICE_DUPLEX is no line kind (Command or Type), so the group stops "
                             "there: " + groupRest},
       0},
      {"a mistyped line kind in the job start",
       {{duplexEntry, " Typ : GroupType KPD_IDC_EDIT_CHOICE_DUPLEX\n"}},
       {{" Typ : ", "*CommandGroup JobStart: \"Typ : GroupType KPD_IDC_EDIT_CHOICE_DUPLEX\": Typ is no line kind "
                    "(Command or Type), so the group stops there: " + groupRest}},
       {" Typ : ", "*CommandGroup JobStart: \"Typ : GroupType KPD_IDC_EDIT_CHOICE_DUPLEX\": Typ is no line kind"},
       0},
      {"a stray '}' closing the Exclusive rows after the second",
       {{row2, row2.substr(0, row2.size() - 1) + "}\n"}},
       {{"", ", 2 Exclusive rows\n"}, {"", "0 taken in part; lines outside any statement: 204\n"}},
       {"  KPD_IDC_EDIT_CHOICE_DUPLEX NULL", "204 lines" + outside + std::to_string(exclusive + 2) +
                                                 "): \"KPD_IDC_EDIT_CHOICE_DUPLEX NULL DuplexLocked NULL DuplexFilmAlert"},
       0},
      {"a '}' line after the 16th Exclusive row",
       {{row16, row16 + "}\n"}},
       {{"", ", 16 Exclusive rows\n"}},
       {"  KPD_IDC_PRESET_BUTTON_PRINTTYPE ", "190 lines" + outside + std::to_string(exclusive + 17) +
                                                  "): \"KPD_IDC_PRESET_BUTTON_PRINTTYPE NULL"},
       0},
      {"NUL bytes in the second Exclusive row",
       {{row2, nulRow}},
       {{"", ", 1 Exclusive rows\n"}},
       {nulRow.substr(0, 12), "*Exclusive: a NUL byte ends its table early, so lines " +
                                  std::to_string(exclusive + 2) + " to " + last +
                                  " are passed over: \"<00><00>KPD_IDC_FINISH_CHOICE_STAPLE_TYPE StapleOff"},
       0},
      // A misspelt symbol in a statement the parse takes: named at its line, and refused.
      {"a misspelt option name of the duplex item, whose command becomes the False one",
       {{"*KPD_IDC_EDIT_CHOICE_DUPLEX True:", "*KPD_IDC_EDIT_CHOICE_DUPLEX Tru:"}},
       {{"", "0 not accepted, 0 dropped for syntax, 1 taken in part;"}},
       {"*KPD_IDC_EDIT_CHOICE_DUPLEX Tru:", "*KPD_IDC_EDIT_CHOICE_DUPLEX Tru: Tru is neither True nor False, so its "
                                            "command is taken as the item's False command"},
       0},
      {"a misspelt Judge of a Command line, whose block then holds for every job",
       {{" Command : DuplexOn {", " Command : DuplexOnn {"}},
       {},
       {" Command : DuplexOnn {", "*CommandGroup JobStart: \"Command : DuplexOnn {\": DuplexOnn names no Judge "
                                  "(none of that name comes before it), so its block is written whatever the settings"},
       0},
      {"a Command line without its '{', whose block takes the next one's",
       {{" Command : DuplexOn {\n  Type : GroupType KPD_IDC_EDIT_CHOICE_DUPLEX_TYPE\n }\n Type : GroupType "
         "KPD_IDC_EDIT_CHOICE_NUP\n Command : NupOn {",
         " Command : DuplexOn\n  Type : GroupType KPD_IDC_EDIT_CHOICE_DUPLEX_TYPE\n Type : GroupType "
         "KPD_IDC_EDIT_CHOICE_NUP\n Command : NupOn {"}},
       {},
       {" Command : DuplexOn", "*CommandGroup JobStart: \"Command : DuplexOn\": no '{' follows DuplexOn on its line, "
                               "so its block opens at the '{' of line " + std::to_string(duplexOn + 3) + ": lines " +
                               std::to_string(duplexOn + 1) + " to " + std::to_string(duplexOn + 3) +
                               " are passed over"},
       0},
      {"a misspelt key of an Action",
       {{"{ KPD_IDC_EDIT_CHOICE_DUPLEX 0 }", "{ KPD_IDC_EDIT_CHOICE_DUPLEXX 0 }"}},
       {},
       {"*Action 3=TurnDuplexOff:", "*Action 3=TurnDuplexOff: KPD_IDC_EDIT_CHOICE_DUPLEXX is no UI page or key symbol, "
                                    "so the pair sets nothing"},
       0},
      {"a misspelt key of an Exclusive row",
       {{duplexRow, "\n  KPD_IDC_EDIT_CHOICE_DUPLEXX NULL "}},
       {{"", "KPD_IDC_EDIT_CHOICE_DUPLEXX is no key symbol, so the row belongs to no item"}},
       {"  KPD_IDC_EDIT_CHOICE_DUPLEXX ", "*Exclusive: \"KPD_IDC_EDIT_CHOICE_DUPLEXX NULL "},
       0},
      {"an Exclusive row two fields short, which moves the rows after it",
       {{" NULL" + duplexRowEnd, " DuplexFilmAlert NoDuplexOnFilm NULL\n"}},
       {{"", "DuplexFilmAlert names no Item (none of that name comes before it; it is the name of an Alert: are the "
             "fields in their places?)" + none},
        {"", "KPD_IDC_PRESET_CHOICE_MEDIATYPE names no Transact (none of that name comes before it): a key symbol "
             "there means a row before it lacks fields (eight a row)" + none}},
       {duplexRow.substr(1), "*Exclusive: \"KPD_IDC_EDIT_CHOICE_DUPLEX NULL "},
       0},
      {"a reference to a Transact the model does not hold",
       {{duplexRowEnd, " DuplexFilmAlert Transact99 NULL NULL\n"}},
       {{"", "Transact99 names Transact 99, which the model does not hold" + none}},
       {duplexRow.substr(1), "*Exclusive: \"KPD_IDC_EDIT_CHOICE_DUPLEX NULL "},
       0},
      {"a command string the model does not hold",
       {{"  Type : StringType 6\n", "  Type : StringType 66\n"}},
       {},
       {"  Type : StringType 66", "*CommandGroup JobStart: \"Type : StringType 66\": StringType 66 names no "
                                  "*CommandString 66, so the line writes nothing"},
       0},
      {"a misspelt option of the binding item",
       {{"*KPD_IDC_EDIT_CHOICE_DUPLEX_TYPE IDB_E_DUP_T_P:", "*KPD_IDC_EDIT_CHOICE_DUPLEX_TYPE IDB_E_DUP_T_PP:"}},
       {},
       {"*KPD_IDC_EDIT_CHOICE_DUPLEX_TYPE IDB_E_DUP_T_PP:", "*KPD_IDC_EDIT_CHOICE_DUPLEX_TYPE IDB_E_DUP_T_PP: "
                                                           "IDB_E_DUP_T_PP is no value symbol, so the item has no "
                                                           "such option"},
       0},
      {"a misspelt default paper",
       {{"*DefaultKPD_IDC_PRESET_CHOICE_PAPERSIZE: IDS_PAPERSIZE_A4", "*DefaultKPD_IDC_PRESET_CHOICE_PAPERSIZE: "
                                                                      "IDS_PAPERSIZE_A44"}},
       {},
       {"*DefaultKPD_IDC_PRESET_CHOICE_PAPERSIZE:", "*DefaultKPD_IDC_PRESET_CHOICE_PAPERSIZE: IDS_PAPERSIZE_A44 is no "
                                                    "value symbol, so the item keeps its default"},
       0},
      {"a misspelt paper of a printable-area row, named as the cause rather than the gap it leaves",
       {{kA5At1200, "*PageValue *KPD_IDC_PRESET_CHOICE_PAPERSIZE IDS_PAPERSIZE_A55: IDS_RESOLUTION_1200 "
                    "IDC_PRESET_RADIO_PORTRAIT "}},
       {{kA5Option, "*KPD_IDC_PRESET_CHOICE_PAPERSIZE" + a5 + "IDS_RESOLUTION_1200" + noRow}},
       {"*PageValue *KPD_IDC_PRESET_CHOICE_PAPERSIZE IDS_PAPERSIZE_A55:",
        "*PageValue *KPD_IDC_PRESET_CHOICE_PAPERSIZE IDS_PAPERSIZE_A55: IDS_PAPERSIZE_A55 is no value symbol, so it "
        "does nothing"},
       1},
      {"a misspelt paper of a tray",
       {{"{ IDS_PAPERSIZE_A4 IDS_PAPERSIZE_A3 }", "{ IDS_PAPERSIZE_A4 IDS_PAPERSIZE_A33 }"}},
       {},
       {"*SlotPaper *KPD_IDC_PRESET_CHOICE_SOURCETRAY IDS_SOURCE_TRAY3:",
        "*SlotPaper *KPD_IDC_PRESET_CHOICE_SOURCETRAY IDS_SOURCE_TRAY3: IDS_PAPERSIZE_A33 is no value symbol, so the "
        "whole list is dropped: the source holds no paper"},
       0},
      {"a list of options that ends at an entry it cannot read",
       {{"{IDC_SORT_RADIO_STANDARD \"STANDARD\"}", "{IDC_SORT_RADIO_STANDART \"STANDARD\"}"}},
       {{"*DefaultKPD_RADIOLIST_7:", "*DefaultKPD_RADIOLIST_7: IDC_SORT_RADIO_STANDARD is no option of the item, so "
                                     "its first option is the default"}},
       {"*KPD_RADIOLIST_7:", "*KPD_RADIOLIST_7: IDC_SORT_RADIO_STANDART is no value symbol, so the list ends there"},
       0},
  };
}

// Model check and printer add give one report of a faulty model, each finding at its statement's line; printer
// add refuses only a model that lacks what every job needs, or of which the parse passed over a statement, a line,
// a table's rest or a piece, or could not resolve a symbol or reference (a command-group entry's key included),
// naming the first by line, and installs the others.
TEST(ModelCheckCommand, FaultsOfTheSampleAreNamedAtTheirLinesByCheckAndAdd) {
  TempSysRoot root;
  int n = 0;
  for (const Fault& f : Faults()) {
    SCOPED_TRACE(f.name);
    const std::string model = SampleWith(f.edits), file = root.Host("faulty" + std::to_string(++n) + ".dat");
    ASSERT_FALSE(model.empty());
    WriteHostFile(file, model);
    const std::string before = RootListing(root.path());
    CheckRun check = Check(file);
    const bool refused = !f.refusal.second.empty();
    EXPECT_EQ(check.code, refused ? 1 : 0) << check.out;
    EXPECT_NE(check.out.find(", " + std::to_string(f.gaps) + " without a printable-area row\n"), std::string::npos)
        << check.out;
    for (const auto& [start, text] : f.texts) {
      const std::string want = start.empty() ? text : At(LineOf(model, start), text);
      EXPECT_NE(check.out.find(want), std::string::npos) << want << "\n" << check.out;
    }
    const std::string printer = "P" + std::to_string(n);
    ToolRun add = RunTool({"printer", "add", printer, "--model", file});
    EXPECT_EQ(add.code, refused ? 1 : 0) << add.err;
    if (refused) {
      const auto& [at, why] = f.refusal;
      const std::string reason = at.empty() ? why : At(LineOf(model, at), why);
      EXPECT_NE(check.out.find(reason), std::string::npos) << reason << "\n" << check.out;
      EXPECT_NE(add.err.find("cannot add printer '" + printer + "': model file " + file + ": " + reason),
                std::string::npos) << reason << "\n" << add.err;
      EXPECT_EQ(std::count(add.err.begin(), add.err.end(), '\n'), 1) << add.err;
      EXPECT_EQ(RootListing(root.path()), before);  // neither the check nor the refused add wrote anything
      continue;
    }
    // The same findings, notes apart, one line each.
    std::vector<std::string> report;
    for (const std::string& line : LinesOf(check.out, "  line "))
      if (line.find(": note: ") == std::string::npos) report.push_back("hlcs printer: model file " + file + ": " + line.substr(2));
    EXPECT_EQ(LinesOf(add.err), report) << add.err;
  }
  ToolRun sample = RunTool({"printer", "add", "S"});
  EXPECT_EQ(sample.code, 0) << sample.err;
  EXPECT_EQ(sample.err, "");
}

// A CR, an LF and a CR LF each end one line: a model's findings name the same lines whatever ends them, found by
// the reader (a statement, a line outside any statement) and inside a value of many lines (a command group's line,
// an Exclusive row).
TEST(ModelCheckCommand, LinesAreCountedAlikeWhateverEndsThem) {
  TempSysRoot root;
  const std::string model = SampleWith(
      {{"*% Output: copies,", "Output: copies,"},
       {"*KPD_IDC_EDIT_CHOICE_DUPLEX True:", "*KPD_IDC_EDIT_CHOICE_DUPLEX Tru:"},
       {" Command : DuplexOn {\n  Type : GroupType KPD_IDC_EDIT_CHOICE_DUPLEX_TYPE\n }\n",
        " Command : DuplexOn\n  Type : GroupType KPD_IDC_EDIT_CHOICE_DUPLEX_TYPE\n"},
       {"\n  KPD_IDC_EDIT_CHOICE_DUPLEX NULL ", "\n  KPD_IDC_EDIT_CHOICE_DUPLEXX NULL "}});
  ASSERT_FALSE(model.empty());
  const std::vector<std::string> want = {
      At(LineOf(model, "Output: copies,"), "a line outside any statement"),
      At(LineOf(model, "*KPD_IDC_EDIT_CHOICE_DUPLEX Tru:"), "*KPD_IDC_EDIT_CHOICE_DUPLEX Tru: Tru is neither"),
      At(LineOf(model, " Command : DuplexOn"), "*CommandGroup JobStart: \"Command : DuplexOn\": no '{' follows"),
      At(LineOf(model, "  KPD_IDC_EDIT_CHOICE_DUPLEXX"), "*Exclusive: \"KPD_IDC_EDIT_CHOICE_DUPLEXX ")};
  std::vector<std::string> lf;
  for (const char* end : {"\n", "\r", "\r\n"}) {
    SCOPED_TRACE(end[1] ? "CR LF" : end[0] == '\r' ? "CR" : "LF");
    std::string text;
    for (char c : model) text += c == '\n' ? std::string(end) : std::string(1, c);
    const std::string file = root.Host("ends.dat");
    WriteHostFile(file, text);
    CheckRun r = Check(file);
    EXPECT_EQ(r.code, 1) << r.out;
    const std::vector<std::string> findings = LinesOf(r.out, "  line ");
    for (const std::string& w : want)
      EXPECT_EQ(std::count_if(findings.begin(), findings.end(),
                              [&](const std::string& f) { return f.compare(2, w.size(), w) == 0; }),
                1)
          << w << "\n" << r.out;
    if (lf.empty()) lf = findings;
    EXPECT_EQ(findings, lf);
  }
}

// At every limit of address space below the one at which the check succeeds, down to where the command starts, in
// steps finer than the stretch in which its image is built, a check that fails says one line naming memory.
TEST(ModelCheckCommand, ACheckThatRunsOutOfMemoryNamesIt) {
  if (kAddressSanitizer) GTEST_SKIP() << "the address sanitizer cannot run within a limit of address space";
  const std::string model = SourceDir() + "/samples/models/TV15C170.dat";
  auto check = [&](size_t limit) { return FinishTool(StartTool({"model", "check", model}, {}, limit)); };
  constexpr size_t kFineStep = size_t(10) << 10;
  const size_t lowest = LowestLimitWhere([&](size_t limit) { return check(limit).code == 0; }, kFineStep);
  const size_t starts = LowestStartingLimit();
  ASSERT_GT(lowest, 0u);
  ASSERT_GT(starts, 0u);
  for (size_t limit = lowest - kFineStep; limit >= starts && limit < lowest; limit -= kFineStep) {
    const ToolRun r = check(limit);
    if (r.code == 0) continue;  // near its lowest limit memory does not fail in one order
    EXPECT_EQ(r.code, 1) << (limit >> 10) << " KiB: " << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << (limit >> 10) << " KiB: " << r.err;
    EXPECT_NE(r.err.find("out of memory"), std::string::npos) << (limit >> 10) << " KiB: " << r.err;
  }
}

TEST(ModelCheckCommand, Usage) {
  std::string command = std::string(HLCS_TOOL_PATH) + " model 2>/dev/null";
  int status = system(command.c_str());
  EXPECT_EQ(WEXITSTATUS(status), 2);
}

}  // namespace
}  // namespace hlcs::test
