// SPDX-License-Identifier: GPL-3.0-or-later
#include "remote/remote_keypad_dialog.h"

#include <array>

#include "link/port_list.h"
#include "link/receiver_line.h"
#include "record/operation_record.h"
#include "resources/dialog_templates.h"
#include "resources/product.h"
#include "resources/program_icon.h"

namespace morvane {

namespace {

// Pairs a COM radio's control ID with the COM port number it opens.
struct ComRadio {
  int id;
  int portNumber;
};

// Row i holds COM i+1, so the array index equals the 0-based port setting that OpenSavedPort turns
// into a port number with +1. The radio IDs are not consecutive (1070, 1071, 1074, 1075), so port
// numbers come from this table, not from ID arithmetic.
constexpr std::array<ComRadio, 4> COM_RADIOS = {{
    {IDC_COM1, 1},
    {IDC_COM2, 2},
    {IDC_COM3, 3},
    {IDC_COM4, 4},
}};

}  // namespace

RemoteKeypadDialog::RemoteKeypadDialog(std::int32_t& savedPortIndex, Dialog* parent)
    : Dialog(DIALOG_REMOTE_KEYPAD, parent), portIndex(savedPortIndex) {}

// Once OnCancel has ended the session, this finds none and writes no second record.
RemoteKeypadDialog::~RemoteKeypadDialog() { EndSession(); }

void RemoteKeypadDialog::EndSession() {
  // The key count becomes the record's detail: 1 gives "1 key sent", while 0 or 5 give "0 keys
  // sent" or "5 keys sent".
  if (session) session->Ended("ok", std::to_string(keysSent) + (keysSent == 1 ? " key sent" : " keys sent"));
  session.reset();
  keysSent = 0;
}

void RemoteKeypadDialog::DoDataExchange(DataExchange& exchange) {
  exchange.Control(IDC_KEY_CAPTURE, keyEdit);
  // The four radios form one group that starts at IDC_COM1, whose template row carries GROUP. The
  // group is exchanged as the index, 0 to 3, of the checked radio.
  exchange.Radio(IDC_COM1, selectedPort);
  for (std::size_t i = 0; i < COM_RADIOS.size(); ++i) exchange.Control(COM_RADIOS[i].id, comButtons[i]);
}

bool RemoteKeypadDialog::OnInitDialog() {
  Dialog::OnInitDialog();
  SetIcon(PROGRAM_ICON_ID, false);
  // The frame is built once with code 0. SendKey only overwrites its code before each write.
  keyFrame = MakeKeyFrame(0);
  keyEdit.SetText(KEYPAD_HELP_TEXT);
  SetCaption(PRODUCT_TITLE);
  CenterWindow();
  selectedPort = portIndex;
  // Key presses in the capture field reach SendKey only through this sink. Without it,
  // KeyCaptureEdit drops them.
  keyEdit.SetKeySink([this](RemoteKeyCode code) { SendKey(code); });
  // Puts the saved index into the radio group first, so the UpdateData(true) inside SelectComPort
  // reads the same index back.
  UpdateData(false);
  for (std::size_t i = 0; i < COM_RADIOS.size(); ++i) {
    comButtons[i].SetToolTip(DescribeComPort(COM_RADIOS[i].portNumber));
  }
  // No binary-mode call and no frame: the keypad only ever sends keys.
  OpenSavedPort();
  return true;  // the focus goes to the capture field, the first tab stop
}

void RemoteKeypadDialog::OnOK() {}

void RemoteKeypadDialog::OnCancel() {
  EndSession();
  Dialog::OnCancel();
}

void RemoteKeypadDialog::OnCommand(int id) {
  // Key buttons (1080 to 1111) and COM radios (1070 to 1075) have separate IDs, so these checks
  // cannot both match. "close" (IDCANCEL) matches neither and goes to the base class.
  if (const RemoteKey* key = FindRemoteKeyByButton(id)) {
    SendKey(key->code);
    return;
  }
  for (const ComRadio& radio : COM_RADIOS) {
    if (radio.id == id) {
      SelectComPort(radio.portNumber);
      return;
    }
  }
  Dialog::OnCommand(id);
}

// Only complete writes count toward keysSent, the number reported when the session ends.
void RemoteKeypadDialog::SendKey(RemoteKeyCode code) {
  keyFrame.code = code;
  const FrameBytes bytes = keyFrame.Bytes();
  // A closed port writes nothing; a failed or short write is not reported.
  if (channel.Write(bytes.data(), static_cast<std::uint32_t>(bytes.size())) == bytes.size()) ++keysSent;
}

void RemoteKeypadDialog::SelectComPort(int portNumber) {
  UpdateData(true);
  // Stored before the open and whatever it gives, so the other dialogs use the chosen port.
  portIndex = selectedPort;
  // Ends the previous port's session first, so each record covers a single port.
  EndSession();
  // The record begins before the open, so a failed open is recorded too, with its error text.
  session = std::make_unique<OperationRecord>("key");
  const std::string device = SerialPort::DeviceName(portNumber);
  session->Begin("COM" + std::to_string(portNumber), device, UsbSerialNumber(device));
  // On success, the session stays open and collects the key count until the port changes or the
  // keypad closes.
  if (OpenReceiverLine(channel, SerialPort::DeviceName(portNumber), LineUse::Keys)) return;
  session->Ended("failed", OpenPortErrorText(portNumber));
  session.reset();
  MessageBox(OpenPortErrorText(portNumber), PRODUCT_TITLE);
}

void RemoteKeypadDialog::OpenSavedPort() {
  // A saved index of -1 (the member's start value) or anything outside 0 to 3 opens nothing. For
  // example, 2 opens COM3.
  if (selectedPort >= 0 && selectedPort <= 3) SelectComPort(selectedPort + 1);
}

}  // namespace morvane
