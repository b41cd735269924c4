// The exit clean-up of hlcsui's entry points, through a document event as the DC API sends it: a client-side
// rendering copy of a shared printer loses the job-code values stored under its own name; a published printer has
// every client-side rendering value cleaned.
#include <string>

#include "../ui_printer_fixture.h"

namespace hlcs::test {
namespace {

constexpr char16_t kJobCode[] = u"SOFTWARE\\TALVO\\JOBCODE\\";

class EntryExit : public UiPrinterTest {
 protected:
  static void Put(HKEY hive, const char16_t* item, const char16_t* name) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(hive, (std::u16string(kJobCode) + item).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              &key, nullptr),
              LONG(ERROR_SUCCESS));
    DWORD one = 1;
    RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), sizeof one);
    RegCloseKey(key);
  }
  static bool Has(HKEY hive, const char16_t* item, const char16_t* name) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(hive, (std::u16string(kJobCode) + item).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
      return false;
    const bool found = RegQueryValueExW(key, name, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
    RegCloseKey(key);
    return found;
  }
  int StartPage(HANDLE printer) {
    auto event = Export<PFN_DrvDocumentEvent>("DrvDocumentEvent");
    EXPECT_NE(event, nullptr);
    return event ? event(printer, nullptr, DOCUMENTEVENT_STARTPAGE, 0, nullptr, 0, nullptr) : -1;
  }
};

TEST_F(EntryExit, AClientSideRenderingCopyLosesTheJobCodeValuesOfItsName) {
  ASSERT_TRUE(AddServerQueue(u"\\\\CSR|SRV", u"Queue")) << GetLastError();
  std::u16string csr = u"\\\\CSR|SRV\\Queue";
  PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
  HANDLE copy = nullptr;
  ASSERT_TRUE(OpenPrinterW(csr.data(), &copy, &all)) << GetLastError();
  const char16_t* other = u"\\\\CSR|SRV\\Other";
  Put(HKEY_CURRENT_USER, u"JCUserName", csr.c_str());
  Put(HKEY_CURRENT_USER, u"JCUserName", other);
  Put(HKEY_CURRENT_USER, u"JCUserName", u"Office");
  Put(HKEY_LOCAL_MACHINE, u"JCDriverPDL", csr.c_str());
  // The spooler keeps a directory-service name for every printer; without it a printer counts as not published.
  for (HANDLE printer : {printer_, copy})
    ASSERT_EQ(DeletePrinterDataExW(printer, u"DsSpooler", u"printerName"), DWORD(ERROR_SUCCESS));
  // The local printer is neither published nor a copy: its event cleans nothing.
  EXPECT_EQ(StartPage(printer_), DOCUMENTEVENT_SUCCESS);
  EXPECT_TRUE(Has(HKEY_CURRENT_USER, u"JCUserName", csr.c_str()));
  EXPECT_TRUE(Has(HKEY_LOCAL_MACHINE, u"JCDriverPDL", csr.c_str()));
  // The copy's event removes the values of its own name only, in both hives.
  EXPECT_EQ(StartPage(copy), DOCUMENTEVENT_SUCCESS);
  EXPECT_FALSE(Has(HKEY_CURRENT_USER, u"JCUserName", csr.c_str()));
  EXPECT_FALSE(Has(HKEY_LOCAL_MACHINE, u"JCDriverPDL", csr.c_str()));
  EXPECT_TRUE(Has(HKEY_CURRENT_USER, u"JCUserName", other));
  EXPECT_TRUE(Has(HKEY_CURRENT_USER, u"JCUserName", u"Office"));
  // Published with a directory-service name, the copy's event cleans every value of a copy.
  const std::u16string published = u"Queue";
  ASSERT_EQ(SetPrinterDataExW(copy, u"DsSpooler", u"printerName", REG_SZ,
                              reinterpret_cast<LPBYTE>(const_cast<char16_t*>(published.c_str())),
                              DWORD((published.size() + 1) * 2)),
            DWORD(ERROR_SUCCESS));
  EXPECT_EQ(StartPage(copy), DOCUMENTEVENT_SUCCESS);
  EXPECT_FALSE(Has(HKEY_CURRENT_USER, u"JCUserName", other));
  EXPECT_TRUE(Has(HKEY_CURRENT_USER, u"JCUserName", u"Office"));
  ClosePrinter(copy);
}

}  // namespace
}  // namespace hlcs::test
