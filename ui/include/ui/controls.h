// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Wrappers for the controls of a running dialog. A wrapper is bound to a
// control by DataExchange::Control; it acts on the control while the
// dialog's window exists and does nothing otherwise (reads give 0 or "").

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace morvane {

struct ControlSlot;  // the layer's record of one control of a window

class ControlWrapper {
 public:
  ControlWrapper();
  virtual ~ControlWrapper();
  ControlWrapper(const ControlWrapper&) = delete;
  ControlWrapper& operator=(const ControlWrapper&) = delete;

  bool IsAttached() const;
  int Id() const;  // NO_CONTROL_ID when not attached

  void Show(bool show);
  bool IsVisible() const;
  void Enable(bool enable);
  bool IsEnabled() const;
  void SetFocus();
  void Repaint();  // repaint at once, inside the current handler

  void SetText(const std::string& text);  // UTF-8
  std::string Text() const;
  // Shown while the pointer rests on the control; "" shows none.
  void SetToolTip(const std::string& text);  // UTF-8, may hold line breaks
  // The name assistive technology reads for the control, e.g. "COM3: WORKING";
  // "" gives it back the control's own text.
  void SetAccessibleName(const std::string& text);  // UTF-8
  std::string AccessibleName() const;  // as set

 protected:
  std::shared_ptr<ControlSlot> Slot() const;
  virtual void Attach(const std::shared_ptr<ControlSlot>& record);

 private:
  friend class DataExchange;
  std::weak_ptr<ControlSlot> slot;
};

class ProgressBar : public ControlWrapper {
 public:
  // Range 0..100; positions outside it are clamped.
  void SetPos(int pos);
  int Pos() const;
};

class Button : public ControlWrapper {
 public:
  // Push buttons, radio buttons, check boxes and group boxes. SetChecked
  // reaches no handler; a click on a check box toggles it, then OnCommand.
  bool IsChecked() const;
  void SetChecked(bool checked);
};

// A colour as 0xRRGGBB.
using Rgb = unsigned;

// How a static text is drawn, for a state word that must stand out.
struct TextLook {
  std::optional<Rgb> foreground;  // nullopt: the platform's text colour
  std::optional<Rgb> background;  // nullopt: the dialog's background
  bool bold = false;
  int sizePercent = 100;  // of the dialog font's size, 50..400

  bool operator==(const TextLook&) const = default;
};

class StaticText : public ControlWrapper {
 public:
  // Kept for the control until the dialog's window goes; a default TextLook
  // draws it as the template does.
  void SetLook(const TextLook& look);
  TextLook Look() const;  // as set (sizePercent clamped); default without a window
};

// The rows a ListView shows, asked for row by row while they are on screen:
// a source of any length costs only what is shown.
class RowSource {
 public:
  virtual ~RowSource() = default;
  virtual int RowCount() const = 0;
  // UTF-8; row below the count the view last took (SetRowSource, RowsChanged),
  // column within the view's columns. A source that changes its count calls
  // RowsChanged before the view paints again.
  virtual std::string CellText(int row, int column) const = 0;
};

struct ListColumn {
  std::string heading;  // UTF-8
  int width;  // dialog units
};

// A list of rows in columns under headings, one row selected at most, moved
// through with the arrow keys once it has the focus.
class ListView : public ControlWrapper {
 public:
  ~ListView() override;

  // Replaces the columns; clears the selection.
  void SetColumns(const std::vector<ListColumn>& columns);
  std::vector<std::string> Headings() const;
  // source must outlive its use: set another or nullptr (no rows) before it
  // goes. Clears the selection.
  void SetRowSource(const RowSource* source);
  // The source's rows changed (their count or text): shown rows are asked
  // again. The selected row stays selected, and in view, while it exists.
  void RowsChanged();
  int RowCount() const;  // as the view has it; 0 without a source
  int SelectedRow() const;  // -1 when none
  // Selects row and scrolls it into view, without calling OnSelectionChanged;
  // -1 or a row out of range clears the selection.
  void SelectRow(int row);

  // Called when the user moves the selection (keys, clicks); row -1: none.
  virtual void OnSelectionChanged(int row);

 protected:
  void Attach(const std::shared_ptr<ControlSlot>& record) override;
};

class Edit : public ControlWrapper {
 public:
  ~Edit() override;

  // Called for every key press delivered to the edit (auto-repeat included),
  // after the edit's own processing. flags carries KEY_FLAG_REPEAT.
  virtual void OnKeyDown(unsigned virtualKey, unsigned repeatCount, unsigned flags);
  // Called first for a key press aimed at the edit, before the dialog's own
  // keys (Esc, Enter). true: handled; neither the edit nor the dialog sees it.
  virtual bool PreTranslateKeyDown(unsigned virtualKey);

 protected:
  void Attach(const std::shared_ptr<ControlSlot>& record) override;
};

}  // namespace morvane
