// SPDX-License-Identifier: GPL-3.0-or-later
#include "history/history_table.h"

#include <vector>

#include "cli/display_text.h"
#include "terminal/terminal_table.h"

namespace morvane {

namespace {

// TIME (UTC), OPERATION, PORT, VARIANT, RESULT, BLOCKS: as wide as their usual values.
const std::vector<std::size_t> WIDTHS = {19, 9, 14, 7, 11, 9};
// How a line break of a message shows on a line of its own.
constexpr const char* LINE_BREAK = " | ";

std::string Value(const FlatJsonObject& line, const char* key) {
  const JsonMember* member = line.Find(key);
  return member != nullptr ? member->value : std::string();
}

// A message of several lines, escaped, its lines joined by `joint`: "\r\n" and "\n" both count.
std::string MessageText(const std::string& message, const std::string& joint) {
  std::string text;
  std::size_t start = 0;
  while (start <= message.size()) {
    std::size_t end = message.find('\n', start);
    if (end == std::string::npos) end = message.size();
    std::size_t stop = end;
    if (stop > start && message[stop - 1] == '\r') --stop;
    if (start > 0) text += joint;
    text += TerminalText(std::string_view(message).substr(start, stop - start));
    if (end == message.size()) break;
    start = end + 1;
  }
  return text;
}

struct Fields {
  std::vector<std::string> cells;  // escaped, in the order of WIDTHS
  std::string labelAndFile;        // "[job 3] /shop/new.bin", escaped
  std::string message;             // as recorded
};

Fields FieldsOf(const FlatJsonObject& line) {
  std::string blocks = Value(line, "blocks");
  if (!blocks.empty() && !Value(line, "blocks_total").empty()) blocks += "/" + Value(line, "blocks_total");
  std::string time = Value(line, "time");
  if (time.size() > 19) time = time.substr(0, 19);
  Fields fields;
  for (const std::string& cell : {time, Value(line, "operation"), Value(line, "port"), Value(line, "variant"),
                                  Value(line, "result"), blocks}) {
    fields.cells.push_back(TerminalText(cell));
  }
  const std::string label = Value(line, "label");
  const std::string file = Value(line, "file");
  fields.labelAndFile = (label.empty() ? "" : "[" + TerminalText(label) + "]") +
                        (!label.empty() && !file.empty() ? " " : "") + TerminalText(file);
  fields.message = Value(line, "message");
  return fields;
}

// "[LABEL] FILE - MESSAGE", the message's lines joined by `joint`.
std::string LastColumn(const Fields& fields, const std::string& joint) {
  const std::string message = MessageText(fields.message, joint);
  if (fields.labelAndFile.empty()) return message;
  return message.empty() ? fields.labelAndFile : fields.labelAndFile + " - " + message;
}

}  // namespace

HistoryTable::HistoryTable(std::size_t terminalWidth)
    : form_(terminalWidth == 0 ? Form::Lines : TableFits(WIDTHS, terminalWidth) ? Form::Table : Form::Blocks),
      width_(terminalWidth) {}

std::string HistoryTable::Header() const {
  if (form_ == Form::Blocks) return "";
  const std::vector<std::string> headings = {"TIME (UTC)", "OPERATION", "PORT", "VARIANT", "RESULT", "BLOCKS"};
  return TableRow(headings, WIDTHS, "[LABEL] FILE - MESSAGE", form_ == Form::Table ? width_ : SIZE_MAX);
}

std::string HistoryTable::Row(const FlatJsonObject& line) {
  const Fields fields = FieldsOf(line);
  switch (form_) {
    case Form::Lines: return TableRow(fields.cells, WIDTHS, LastColumn(fields, LINE_BREAK), SIZE_MAX);
    case Form::Table: return TableRow(fields.cells, WIDTHS, LastColumn(fields, "\n"), width_);
    case Form::Blocks: break;
  }
  // TIME OPERATION PORT RESULT, then what else the record holds, each on lines of its own.
  const std::vector<std::string>& c = fields.cells;
  std::string head = c[0] + "  " + c[1] + "  " + c[2] + "  " + c[4];
  std::string counts = c[3].empty() ? "" : "variant " + c[3];
  if (!c[5].empty()) counts += (counts.empty() ? "" : ", ") + c[5] + " blocks";
  std::string block = first_ ? "" : "\n";
  first_ = false;
  return block + RecordBlock(head, {counts, fields.labelAndFile, MessageText(fields.message, "\n")}, width_);
}

}  // namespace morvane
