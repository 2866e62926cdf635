// The server's side of a table channel: where it lays out the column block, the parameter
// blocks, the arrays and the blob table after the statement text, and how values move between
// those arrays and a back-end's cells.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "dbgateway/area.h"
#include "dbms/types.h"

namespace dbms {

// One block of descriptors with arrays of `rows` rows each (area offsets).
struct Block {
  size_t at = 0;  // the block's head; 0 when there is none
  int rows = 0;
  std::vector<ColumnType> cols;
  // Per column: the arrays (nulls 0 for a column without NULL, marks 0 in a parameter block).
  std::vector<size_t> data, nulls, marks, element;
};

// What the server keeps of the layout of one table channel.
struct Layout {
  Block columns;  // the result's columns, rows = the row buffer's capacity
  // The result's columns in the block; an entry after them holds each row's identity (the
  // server's entry beyond the columns of a select of one table with blob columns).
  size_t column_count = 0;
  bool identity = false;
  Block params;   // the parameters of a select, one row
  Block insert;   // the parameters of an insert, rows = the batch capacity
  size_t blobs = 0;  // the blob table; 0 when there is none
  size_t nblobs = 0; // its entries
  size_t columns_end = 0;  // the end of the column block's arrays
};

// Lays out table channel t after its statement text: the column block of `cols` (as many rows
// as fit, at most `max_rows`), the parameter block of `params` (one row) or, with `insert`, the
// insert parameter block of `params` (as many rows as fit), and a blob table for the blob
// columns; writes the block addresses (area offsets), the kind and the capacity into the
// channel. False with the reason when one row does not fit.
bool lay_out(const CsaArea& a, int t, const std::vector<ColumnType>& cols, const std::vector<ColumnType>& params,
             bool insert, int max_rows, Layout& out, std::string& why);
// The same with an entry beyond the columns: `identity` names the row identity's entry that
// follows `cols` in the column block (its count of columns stays that of `cols`).
bool lay_out(const CsaArea& a, int t, const std::vector<ColumnType>& cols, const ColumnType* identity,
             const std::vector<ColumnType>& params, int max_rows, Layout& out, std::string& why);

// Writes a cell into element `row` of column j of a block, converted to the column's type and
// never changed: a value the element cannot hold as it is (a text longer than the element or
// holding a NUL, a number a double does not keep exactly, an integer outside 32 bits, a text
// that is no date) is refused. In a block with marks the element is then left empty, its mark
// set to the reason (csa::ValueMark) and the call succeeds, so the rest of the row is read; in
// a block without marks the call fails with the reason.
bool put_value(const CsaArea& a, const Block& b, size_t j, int row, const CellRef& c, std::string& why);
bool put_cell(const CsaArea& a, const Block& b, size_t j, int row, const Cell& c, std::string& why);
// Reads element `row` of column j of a block as a cell (NULL by its indicator; a date number
// as its ISO text, 0 as NULL; a blob's path as the path). False with the reason for a value
// that is no value of its type.
bool get_cell(const CsaArea& a, const Block& b, size_t j, int row, Cell& c, std::string& why);
// The same without a copy: a text points into the area, a text made from the element (a date,
// a decimal) into `scratch`, valid until the next call with that scratch.
bool get_value(const CsaArea& a, const Block& b, size_t j, int row, CellRef& c, std::string& scratch,
               std::string& why);

// Column j's locator in the blob table of a layout (empty when none was set).
std::string blob_locator(const CsaArea& a, const Layout& l, size_t j);

}  // namespace dbms
