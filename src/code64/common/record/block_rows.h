// The rows of each record block, listed once per session for the walks that visit one block.
#pragma once

#include <cstdint>

namespace hlcs::core {

struct SettingsSession;
struct SettingRow;

// BlockRowFilter - whether a walk of the row's block may act on the row; answered from the row's id, block and
// store kind only.
using BlockRowFilter = bool (*)(const SettingRow& row);

// SettingRowTemplate - the kSettingCount rows a session starts from, made from the descriptor table once a process.
const SettingRow* SettingRowTemplate();

constexpr int kRecordBlocks = 4;
// The block number that asks RowsOfBlock for the rows of every block, in row order.
constexpr int kEveryRecordBlock = kRecordBlocks;

// A block's row indexes, ascending: rows[0] .. rows[count - 1].
struct BlockRowList {
  const uint16_t* rows;
  int count;
};

// RowsOfBlock - the indexes of the session's rows from `firstIndex` on whose type word names `block` (any block for
// kEveryRecordBlock) and that `keep` passes, in row order; built on the first call and kept until DropBlockRows or a call with another first index or
// filter. A list stays readable until the session is freed. An empty list (rows nullptr) when the block is out of range
// or the list cannot be allocated: the caller then walks every row itself.
BlockRowList RowsOfBlock(SettingsSession* s, int block, int firstIndex, BlockRowFilter keep);

// DropBlockRows - marks the lists out of date; called wherever a row's block or store kind may change (aliases,
// descriptor restores, field-name mode). The next RowsOfBlock lists the rows again.
void DropBlockRows(SettingsSession* s);

}  // namespace hlcs::core
