// Item lists, named strings, keyword lookup, field splitting, data trees and byte buffers of the device records.
#include "lists.h"

#include <cstring>

namespace lumdat {

// A name works only if FindNamedList has a row for it, so a new list has to be added in both
// places.
const char* const kListNames[7] = {"pEngineStatus", "pLoadedEmul", "pLoadedFont", "pTrayInfo",
                                   "pOutBinInfo",   "pDeviceInfo", "pEmulUniqInfo"};
const char* const kStringNames[6] = {"pModelName",  "pMakerName",       "pDescription",
                                     "pSYSVersion", "pMainProgVersion", "pTPSVersion"};

// Cuts a long text to room - 1 characters and always terminates it. A null source gives an empty
// string.
void CopyText(char* dest, size_t room, const char* src) {
  if (!dest || room == 0) return;
  size_t n = src ? strnlen(src, room - 1) : 0;
  if (n) memcpy(dest, src, n);
  dest[n] = '\0';
}

// The size must cover at least the common header, since next and size are written there. GPTR
// fills the rest with zeros, so fields the caller does not set read as 0.
ListItem* AllocListItem(uint32_t size) {
  if (size < sizeof(ListItem)) return nullptr;
  auto* item = static_cast<ListItem*>(GlobalAlloc(GPTR, size));
  if (!item) return nullptr;
  item->next = nullptr;
  item->size = size;
  return item;
}

void FreeItemChain(ListItem* first) {
  while (first) {
    // The link has to be saved before the item that holds it is freed.
    ListItem* next = first->next;
    GlobalFree(first);
    first = next;
  }
}

// Only the low 16 bits of the searched code count, as items store no more. Looking for 410023
// therefore finds an item with code 16807.
ListItem* FindListItem(ListItem* first, uint32_t code) {
  for (ListItem* it = first; it; it = it->next)
    if (it->code == (code & 0xFFFF)) return it;
  return nullptr;
}

// Returns the head of the chain, which changes when the first item is removed, so the caller must
// store it. An item that is not in the chain is not freed. The count of a named list is not
// adjusted here.
ListItem* RemoveListItem(ListItem* first, ListItem* item) {
  if (!first || !item) return first;
  if (first == item) {
    ListItem* next = first->next;
    GlobalFree(item);
    return next;
  }
  for (ListItem* it = first; it->next; it = it->next) {
    if (it->next == item) {
      it->next = item->next;
      GlobalFree(item);
      break;
    }
  }
  return first;
}

// Returns the head to store. The item's own next is left alone, so a chain passed as item is
// appended whole.
ListItem* AppendListItem(ListItem* first, ListItem* item) {
  if (!item) return first;
  if (!first) return item;
  ListItem* it = first;
  while (it->next) it = it->next;
  it->next = item;
  return first;
}

// An existing item is returned as it is, whatever its size. The count, which may be null, goes up
// only when a new item was added.
ListItem* FindOrAddListItem(ListItem** first, uint32_t size, uint32_t code, uint32_t* count) {
  if (!first) return nullptr;
  if (ListItem* found = FindListItem(*first, code)) return found;
  ListItem* item = AllocListItem(size);
  if (!item) return nullptr;
  item->code = static_cast<uint16_t>(code);
  *first = AppendListItem(*first, item);
  if (count) ++*count;
  return item;
}

bool FindNamedList(PrnInfoEx* rec, const char* name, NamedList* out) {
  if (!rec || !name || !out) return false;
  // Member pointers tie each name to its head and its count, so the two are always found together.
  struct Row {
    const char* name;
    ListItem* PrnInfoEx::*head;
    uint32_t PrnInfoEx::*count;
  };
  static const Row kRows[] = {
      {"pEngineStatus", &PrnInfoEx::pEngineStatus, &PrnInfoEx::engineStatusCount},
      {"pLoadedEmul", &PrnInfoEx::pLoadedEmul, &PrnInfoEx::loadedEmulCount},
      {"pLoadedFont", &PrnInfoEx::pLoadedFont, &PrnInfoEx::loadedFontCount},
      {"pTrayInfo", &PrnInfoEx::pTrayInfo, &PrnInfoEx::trayInfoCount},
      {"pOutBinInfo", &PrnInfoEx::pOutBinInfo, &PrnInfoEx::outBinInfoCount},
      {"pDeviceInfo", &PrnInfoEx::pDeviceInfo, &PrnInfoEx::deviceInfoCount},
      {"pEmulUniqInfo", &PrnInfoEx::pEmulUniqInfo, &PrnInfoEx::emulUniqInfoCount},
  };
  for (const Row& r : kRows) {
    if (strcmp(r.name, name) == 0) {
      out->head = &(rec->*r.head);
      out->count = &(rec->*r.count);
      return true;
    }
  }
  return false;
}

// On success the record owns the item. On false it was not linked, and the caller still has to
// free it.
bool AppendToNamedList(PrnInfoEx* rec, const char* name, ListItem* item) {
  NamedList l;
  if (!item || !FindNamedList(rec, name, &l)) return false;
  *l.head = AppendListItem(*l.head, item);
  ++*l.count;
  return true;
}

void ClearNamedList(PrnInfoEx* rec, const char* name) {
  NamedList l;
  if (!FindNamedList(rec, name, &l)) return;
  FreeItemChain(*l.head);
  *l.head = nullptr;
  *l.count = 0;
}

// Returns the address of the field, not the text, so that SetNamedString can replace the pointer.
char** FindNamedString(PrnInfoEx* rec, const char* name) {
  if (!rec || !name) return nullptr;
  if (!strcmp(name, "pModelName")) return &rec->pModelName;
  if (!strcmp(name, "pMakerName")) return &rec->pMakerName;
  if (!strcmp(name, "pDescription")) return &rec->pDescription;
  if (!strcmp(name, "pSYSVersion")) return &rec->pSYSVersion;
  if (!strcmp(name, "pMainProgVersion")) return &rec->pMainProgVersion;
  if (!strcmp(name, "pTPSVersion")) return &rec->pTPSVersion;
  return nullptr;
}

// Stores a full copy, with no length limit. A null text is stored as an empty string.
bool SetNamedString(PrnInfoEx* rec, const char* name, const char* text) {
  char** field = FindNamedString(rec, name);
  if (!field) return false;
  // The old text is freed before the new one is copied, so text must not point into the same
  // field. If the allocation then fails, the field stays null.
  if (*field) GlobalFree(*field);
  *field = nullptr;
  size_t n = text ? strlen(text) : 0;
  auto* copy = static_cast<char*>(GlobalAlloc(GPTR, n + 1));
  if (!copy) return false;
  if (n) memcpy(copy, text, n);
  *field = copy;
  return true;
}

bool DeviceInfoHasItem(const PrnInfoEx* rec, uint32_t code) {
  return rec && FindListItem(rec->pDeviceInfo, code) != nullptr;
}

// Mode 1 asks for all codes, mode 2 for at least one. With a count of 0, mode 1 gives true and
// mode 2 false; any other mode gives false.
bool DeviceInfoHasItems(const PrnInfoEx* rec, const uint32_t* codes, size_t count, int mode) {
  if (!rec || !codes) return false;
  for (size_t i = 0; i < count; ++i) {
    bool held = DeviceInfoHasItem(rec, codes[i]);
    if (mode == 1 && !held) return false;
    if (mode == 2 && held) return true;
  }
  return mode == 1;
}

bool AddEngineStatus(PrnInfoEx* rec, uint32_t code) {
  if (!rec) return false;
  auto* item = reinterpret_cast<EngineStatusItem*>(AllocListItem(sizeof(EngineStatusItem)));
  if (!item) return false;
  item->code = static_cast<uint16_t>(code);
  // The full code is kept here because the 16-bit code loses the upper part: 510023 becomes 51271
  // there.
  item->statusCode = code;
  return AppendToNamedList(rec, "pEngineStatus", reinterpret_cast<ListItem*>(item));
}

int32_t LookupKeyword(const char* text, const KeywordRow* table) {
  if (!text || !table) return -1;
  const KeywordRow* row = table;
  for (; row->text; ++row)
    if (strcmp(row->text, text) == 0) return row->code;
  // The loop ends at the row with a null text, whose code is the table's own default for unknown
  // words. The -1 above is only for a missing text or table.
  return row->code;
}

// Copies one field and returns the start of the next. With ";" as delimiter and a room of 3,
// "ABCD;E" gives "AB" and returns a pointer to "E". Two delimiters in a row give an empty field.
const char* SplitField(const char* source, const char* end, char* dest, size_t room, const char* delimiters) {
  if (!source) {
    if (dest && room) dest[0] = '\0';
    return source;
  }
  auto atEnd = [&](const char* p) { return (end && p >= end) || *p == '\0'; };
  // strchr would also find the terminator, so the callers test atEnd first.
  auto isDelim = [&](char c) { return delimiters && *delimiters && strchr(delimiters, c) != nullptr; };
  const char* p = source;
  size_t n = 0;
  // One byte is kept back for the terminator. A room of 0 means no limit and also no terminator.
  while (!atEnd(p) && !isDelim(*p) && (room == 0 || n + 1 < room)) {
    if (dest) dest[n] = *p;
    ++n;
    ++p;
  }
  if (dest && room) dest[n] = '\0';
  // Cut by the room: skip the rest of the over-long field.
  while (!atEnd(p) && !isDelim(*p)) ++p;
  // At the end of the source the pointer stays there, so a further call gives an empty field and
  // does not run past the end.
  if (!atEnd(p)) ++p;  // past the delimiter
  return p;
}

CentroData* AddDataItem(CentroData* parent, uint32_t id, const void* data, uint32_t length) {
  if (!data && length != 0) return nullptr;
  // The payload lies in the same block behind the header, so a single GlobalFree releases both.
  auto* node = static_cast<CentroData*>(GlobalAlloc(GPTR, sizeof(CentroData) + size_t(length)));
  if (!node) return nullptr;
  node->id = id;
  node->length = length;
  if (length) memcpy(node->data(), data, length);
  if (parent) LinkDataItem(parent, node);
  return node;
}

// A node that already has a parent or a following sibling is refused, because linking it again
// would put it in two chains.
bool LinkDataItem(CentroData* parent, CentroData* node) {
  if (!parent || !node || node->parent || node->next) return false;
  node->parent = parent;
  if (parent->lastChild)
    parent->lastChild->next = node;
  else
    parent->firstChild = node;
  parent->lastChild = node;
  return true;
}

// Mode 0 wants exactly the given length, mode 2 at least that length. Any other mode gives null.
const BYTE* GetDataPointer(const CentroData* node, uint32_t size, int mode) {
  if (!node) return nullptr;
  if (mode == 0 && node->length == size) return node->data();
  if (mode == 2 && node->length >= size) return node->data();
  return nullptr;
}

bool GetDataItem(const CentroData* node, void* dest, uint32_t size, int mode) {
  const BYTE* p = GetDataPointer(node, size, mode);
  if (!p || !dest) return false;
  memcpy(dest, p, size);
  return true;
}

// Searches node and its following siblings only and does not go down into children. To search the
// children of an item, pass its firstChild.
CentroData* FindDataItem(CentroData* node, uint32_t id) {
  for (; node; node = node->next)
    if (node->id == id) return node;
  return nullptr;
}

// Frees the node and all below it, but does not unlink it from its parent or siblings. It is
// therefore meant for a root, or for children whose parent is freed next.
void FreeDataTree(CentroData* node) {
  if (!node) return;
  CentroData* child = node->firstChild;
  while (child) {
    CentroData* next = child->next;
    FreeDataTree(child);
    child = next;
  }
  GlobalFree(node);
}

ByteBuffer* CreateByteBuffer(uint32_t step, uint32_t steps) {
  auto* buf = static_cast<ByteBuffer*>(GlobalAlloc(GPTR, sizeof(ByteBuffer)));
  if (!buf) return nullptr;
  buf->step = step;
  if (steps > 0) {
    buf->data = static_cast<BYTE*>(GlobalAlloc(GPTR, size_t(step) * steps));
    if (!buf->data) {
      GlobalFree(buf);
      return nullptr;
    }
  }
  return buf;
}

bool AppendBytes(ByteBuffer* buf, const void* bytes, uint32_t n) {
  if (!buf) return false;
  if (n == 0) return true;
  if (!bytes) return false;
  // The room is taken from the block itself, so no separate capacity has to be kept in step.
  size_t have = buf->data ? GlobalSize(buf->data) : 0;
  size_t want = size_t(buf->position) + n;
  if (want > UINT32_MAX) return false;
  if (want > have) {
    size_t step = buf->step ? buf->step : 1;
    size_t lack = want - have;
    // Rounds the missing bytes up to whole steps. With a step of 960, 960 bytes present and 2000
    // wanted, 1040 are missing, which makes two steps and a block of 2880.
    size_t grown = have + ((lack + step - 1) / step) * step;
    // GMEM_MOVEABLE lets the block move when it cannot grow in place, so pointers into the old
    // data become invalid. On failure the old block is still there and the buffer is unchanged.
    BYTE* data = buf->data ? static_cast<BYTE*>(GlobalReAlloc(buf->data, grown, GMEM_MOVEABLE))
                           : static_cast<BYTE*>(GlobalAlloc(GPTR, grown));
    if (!data) return false;
    buf->data = data;
  }
  memcpy(buf->data + buf->position, bytes, n);
  buf->position += n;
  // Writing starts at the position, so after a seek back it overwrites existing bytes. used grows
  // only when the write goes past the old end.
  if (buf->position > buf->used) buf->used = buf->position;
  return true;
}

// Returns a pointer into the buffer and moves past the record. The pointer holds only until an
// append moves the block. The sum is taken in 64 bits so that a large n cannot wrap and pass the
// test.
BYTE* NextRecord(ByteBuffer* buf, uint32_t n) {
  if (!buf || uint64_t(buf->position) + n > buf->used) return nullptr;
  BYTE* p = buf->data + buf->position;
  buf->position += n;
  return p;
}

bool DeleteAtPosition(ByteBuffer* buf, uint32_t n) {
  if (!buf || uint64_t(buf->position) + n > buf->used) return false;
  // The bytes behind the gap move down and the position stays, so the next read starts at what
  // followed the deleted part.
  memmove(buf->data + buf->position, buf->data + buf->position + n, buf->used - buf->position - n);
  buf->used -= n;
  return true;
}

// Mode 1 counts from the start, 2 from the position and 3 from the end; any other mode leaves the
// position. The result is held between 0 and used: with 100 bytes used, mode 3 and -20 give 80,
// and +20 gives 100.
void SeekBuffer(ByteBuffer* buf, int64_t amount, int mode) {
  if (!buf) return;
  int64_t pos = buf->position;
  if (mode == 1) pos = amount;
  else if (mode == 2) pos += amount;
  else if (mode == 3) pos = int64_t(buf->used) + amount;
  if (pos < 0) pos = 0;
  if (pos > buf->used) pos = buf->used;
  buf->position = static_cast<uint32_t>(pos);
}

// The caller becomes the owner of the bytes and frees them with GlobalFree. The emptied buffer
// keeps its step and can be filled again or freed.
BYTE* DetachBytes(ByteBuffer* buf) {
  if (!buf) return nullptr;
  BYTE* data = buf->data;
  buf->data = nullptr;
  buf->used = 0;
  buf->position = 0;
  return data;
}

void FreeByteBuffer(ByteBuffer* buf) {
  if (!buf) return;
  if (buf->data) GlobalFree(buf->data);
  GlobalFree(buf);
}

}  // namespace lumdat
