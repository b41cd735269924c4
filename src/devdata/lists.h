// Item lists and named strings of device records, keyword lookup, field splitting, data trees and byte buffers.
#pragma once

#include <cstddef>
#include <cstdint>

#include "records.h"

namespace lumdat {

// ---- list items and named lists ----
ListItem* AllocListItem(uint32_t size);
void FreeItemChain(ListItem* first);
ListItem* FindListItem(ListItem* first, uint32_t code);
ListItem* RemoveListItem(ListItem* first, ListItem* item);
ListItem* AppendListItem(ListItem* first, ListItem* item);
// FindOrAddListItem - the item with the code, or a new one appended (count raised); null when refused.
ListItem* FindOrAddListItem(ListItem** first, uint32_t size, uint32_t code, uint32_t* count);

// The head and count places of a named list of the record; false for an unknown name.
struct NamedList {
  ListItem** head;
  uint32_t* count;
};
bool FindNamedList(PrnInfoEx* rec, const char* name, NamedList* out);
bool AppendToNamedList(PrnInfoEx* rec, const char* name, ListItem* item);
void ClearNamedList(PrnInfoEx* rec, const char* name);
char** FindNamedString(PrnInfoEx* rec, const char* name);
// SetNamedString - replaces the named text with a copy; false when refused (the field is then null).
bool SetNamedString(PrnInfoEx* rec, const char* name, const char* text);
bool DeviceInfoHasItem(const PrnInfoEx* rec, uint32_t code);
// mode 1: every code is held; mode 2: at least one is held.
bool DeviceInfoHasItems(const PrnInfoEx* rec, const uint32_t* codes, size_t count, int mode);
bool AddEngineStatus(PrnInfoEx* rec, uint32_t code);

// The names of the seven lists and six strings, for walking them all.
extern const char* const kListNames[7];
extern const char* const kStringNames[6];

// ---- keywords and fields ----
struct KeywordRow {
  const char* text;
  int32_t code;
};
// LookupKeyword - code of the row equal to text; the last (null) row's code when none; -1 for null input.
int32_t LookupKeyword(const char* text, const KeywordRow* table);

// SplitField - copies source up to a delimiter, the end or room - 1 characters into dest (always
// NUL-terminated when room > 0). Returns where the next field starts: one past the delimiter, or
// the end. A field longer than the room is cut and the rest of it up to its delimiter is skipped,
// so the next field is read from its true start. `end` bounds the source (null: up to its NUL).
const char* SplitField(const char* source, const char* end, char* dest, size_t room, const char* delimiters);

// ---- data trees ----
CentroData* AddDataItem(CentroData* parent, uint32_t id, const void* data, uint32_t length);
bool LinkDataItem(CentroData* parent, CentroData* node);
bool GetDataItem(const CentroData* node, void* dest, uint32_t size, int mode);
const BYTE* GetDataPointer(const CentroData* node, uint32_t size, int mode);
inline CentroData* FirstChild(const CentroData* n) { return n ? n->firstChild : nullptr; }
inline CentroData* NextSibling(const CentroData* n) { return n ? n->next : nullptr; }
CentroData* FindDataItem(CentroData* node, uint32_t id);
// FreeDataTree - frees a node and everything below it.
void FreeDataTree(CentroData* node);

// ---- byte buffer ----
struct ByteBuffer {
  uint32_t step;
  uint32_t used;
  uint32_t position;
  uint32_t reserved;
  BYTE* data;
};
static_assert(sizeof(ByteBuffer) == 24, "ByteBuffer record");
ByteBuffer* CreateByteBuffer(uint32_t step, uint32_t steps);
bool AppendBytes(ByteBuffer* buf, const void* bytes, uint32_t n);
BYTE* NextRecord(ByteBuffer* buf, uint32_t n);
bool DeleteAtPosition(ByteBuffer* buf, uint32_t n);
void SeekBuffer(ByteBuffer* buf, int64_t amount, int mode);
BYTE* DetachBytes(ByteBuffer* buf);
void FreeByteBuffer(ByteBuffer* buf);

// Bounded copy: at most room - 1 bytes and a NUL.
void CopyText(char* dest, size_t room, const char* src);

}  // namespace lumdat
