// The script of the job-code stand-in, and where it keeps the items it stores.
//
// Items live per printer and user, encrypted (never in clear text), in the user's folder:
//   %APPDATA%\TALVO\JobCode\<printer>.jcs    the items of one printer (see item_store.h)
//   %APPDATA%\TALVO\JobCode\store.key        the user's random key, made on first use
//
// The library-wide script, read when the library loads (RefuseLoad), at JCGetInterface
// (Versions, Errors) and at JobCodeOpen (the rest, kept for the life of the handle):
//   C:\ProgramData\TALVO\JobCode\library.ini
//     [Library]
//       RefuseLoad=1           the library's attach fails, so it does not load
//       Versions=517,...       the interface versions it gives (missing: every version it has)
//       Attribute9=<bits>      attribute 9 of every handle (kJobCodeLock... bits; missing: 0)
//     [Errors]
//       <operation>=<code>     the operation answers code: JCGetInterface, JobCodeOpen,
//                              JobCodeClose, JobCodeGetItem, JobCodeSetItem, JobCodeNotify,
//                              JobCodeSetLanguage, JobCodeSetAccessMode, JobCodeGetAttribute,
//                              JobCodeGetItemInfo
//       <operation>:<n>=<code> only for item n (the version for JCGetInterface, the attribute
//                              for JobCodeGetAttribute, the code for JobCodeNotify)
//     [Item:<n>]               reads of item n answer this in place of the stored value:
//       Flags=<flags>          JobCodeGetItemInfo's flags (missing: kJobCodeItemHasValue)
//       Bytes=<hex>            the value's bytes, as they are (no zero is added)
//       Needed=<size>          the needed size reported (missing: the bytes' size); a read of
//                              that size gets the bytes repeated to fill it
//     [Transform:<type>]       transforms of contexts of that type answer this in place of their
//                              work: Bytes and Needed as for items
//   Operations of contexts for [Errors]: JobCodeCreateContext, JobCodeSetParameters and
//   JobCodeTransform (numbered by the context type, or the parameter code for JobCodeSetParameters)
#pragma once

#include <string>
#include <string_view>

#include "standin_common.h"

namespace hlcs::standin::jobcode {

inline constexpr char16_t kLibrary[] = u"JobCode";
inline constexpr char kLibrarySection[] = "Library";
inline constexpr char kRefuseLoadKey[] = "RefuseLoad";
inline constexpr char kVersionsKey[] = "Versions";
inline constexpr char kAttribute9Key[] = "Attribute9";
inline constexpr char kErrorsSection[] = "Errors";
inline constexpr char kItemSectionPrefix[] = "Item:";
inline constexpr char kTransformSectionPrefix[] = "Transform:";
inline constexpr char kFlagsKey[] = "Flags";
inline constexpr char kBytesKey[] = "Bytes";
inline constexpr char kNeededKey[] = "Needed";
inline constexpr char16_t kStoreExtension[] = u".jcs";

// StorePath - the store file of a printer for the calling user (one for every printer name, however long);
// empty when there is no root. StorePathIn - the same in the user's folder already found.
inline std::u16string StorePathIn(const std::u16string& folder, std::u16string_view printer) {
  return FilePathFor(folder, printer, kStoreExtension, 0);
}
inline std::u16string StorePath(std::u16string_view printer) { return StorePathIn(UserLibraryFolder(kLibrary), printer); }

}  // namespace hlcs::standin::jobcode
