// SPDX-License-Identifier: GPL-3.0-or-later
// The upgrade dialog end to end: the real dialog over a pseudo-terminal,
// against the receiver emulator or against the test playing the receiver.

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "emulator/receiver_emulator.h"
#include "line_watch.h"
#include "operations/upgrade_software_dialog.h"
#include "base/json.h"
#include "record/record_reader.h"
#include "pty_pair.h"
#include "uitest/dialog_driver.h"
#include "testsupport/temp_dir.h"
#include "uitest/scripted_prompts.h"
#include "ui/virtual_keys.h"

namespace morvane {

namespace {

using Bytes = std::vector<std::uint8_t>;
using namespace std::chrono_literals;

// The dialog's upgrade timer id; the hand-driven tests call OnTimer(TICK) to run one tick
// themselves.
constexpr int TICK = UpgradeSoftwareDialog::TIMER_UPGRADE;
constexpr std::size_t BLOCK = 4096;
// A file of exactly 256 blocks behind the 13-byte signature is 1048589 bytes; LARGE_FILE holds 512
// blocks, 2097165 bytes.
constexpr std::size_t SMALL_FILE = 13 + 256 * BLOCK;
constexpr std::size_t LARGE_FILE = 13 + 512 * BLOCK;
// The caption that every message box the dialog shows must carry.
constexpr const char* CAPTION = "Morvane 1.0";

// Frames written out literally: "ZulaPeKo", kind, code, param1, param2.
Bytes Frame(std::uint8_t kind, std::uint8_t code, std::uint8_t param1 = 0, std::uint8_t param2 = 0) {
  return {0x5A, 0x75, 0x6C, 0x61, 0x50, 0x65, 0x4B, 0x6F, kind, code, param1, param2};
}
// The upgrade command opens every exchange and STOP closes a finished or failed one; each is one
// 12-byte frame.
const Bytes UPGRADE = Frame(0x00, 0x99);
const Bytes STOP = Frame(0x00, 0x02);
const Bytes PLAIN_ACK_BYTES = Frame(0x00, 0x00);

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Indexed by variant, in families of four: 0-3 Fta, 4-7 CI, 8-11 HCI, 12-15 T. Each signature is
// 13 characters, and the tests size an even variant's file at 256 blocks and an odd one's at 512.
const char* SIGNATURES[16] = {"QD_RomFtaAMD1", "QD_RomFtaAMD2", "QD_RomFtaSST1", "QD_RomFtaSST2",
                              "QD_Rom_CIAMD1", "QD_Rom_CIAMD2", "QD_Rom_CISST1", "QD_Rom_CISST2",
                              "QD_RomHCIAMD1", "QD_RomHCIAMD2", "QD_RomHCISST1", "QD_RomHCISST2",
                              "QD_Rom_T_AMD1", "QD_Rom_T_AMD2", "QD_Rom_T_SST1", "QD_Rom_T_SST2"};

// A file's bytes: the 13-byte signature, then content that differs in every block.
Bytes ImageBytes(const std::string& signature, std::size_t size, std::uint32_t seed) {
  // Copies the signature over the first bytes, then fills the rest from the top byte of a linear
  // congruential step started from the seed. Blocks therefore differ from one another, and a block
  // sent out of place shows up.
  Bytes bytes(size);
  std::copy(signature.begin(), signature.end(), bytes.begin());
  std::uint32_t x = seed * 2654435761u + 1;
  for (std::size_t i = signature.size(); i < size; ++i) {
    x = x * 1664525u + 1013904223u;
    bytes[i] = static_cast<std::uint8_t>(x >> 24);
  }
  return bytes;
}

// Writes the bytes as a binary file named name in dir and returns its path for the dialog to open.
std::string WriteFile(const TempDir& dir, const std::string& name, const Bytes& bytes) {
  const std::string path = dir.Path(name).string();
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return path;
}

// The first count blocks after the signature, in order: what the receiver must get if every block
// goes once.
Bytes Blocks(const Bytes& image, std::size_t count) {
  return Bytes(image.begin() + 13, image.begin() + 13 + static_cast<std::ptrdiff_t>(count * BLOCK));
}

// The text of control 1087; for example, BlocksLabel(24, 256) is "24/256 blocks".
std::string BlocksLabel(std::uint32_t done, std::uint32_t total) {
  return std::to_string(done) + "/" + std::to_string(total) + " blocks";
}

// The message a cut-short upgrade shows, as the program words it.
std::string IncompleteText(std::uint32_t written, std::uint32_t total) {
  return BlocksLabel(written, total) +
         " written: the receiver now holds incomplete software; upgrade it again before you switch it off.";
}

// Points COM(index + 1) at path for this test process.
void BindPort(std::int32_t index, const std::string& path) {
  ::setenv(("MORVANE_COM" + std::to_string(std::int64_t{index} + 1)).c_str(), path.c_str(), 1);
}

// The emulator on a link inside dir, bound to COM1, unpaced; counts its
// replies and watches what reaches the port's side of the line.
struct Receiver {
  // Points the emulator's link into dir and runs it unpaced. Each emulator event line that starts
  // with "reply " counts one reply, which the tests compare with blocks + 1.
  Receiver(const TempDir& dir, EmulatorOptions options) {
    options.linkPath = dir.Path("com1").string();
    options.fast = true;
    options.onEvent = [this](const std::string& line) {
      if (line.rfind("reply ", 0) == 0) ++replies;
    };
    emulator = std::make_unique<ReceiverEmulator>(std::move(options));
    std::string error;
    started = emulator->Start(error);
    EXPECT_TRUE(started) << error;
    // COM1 now resolves to the emulator's link, so the dialog's port index 0 reaches it.
    BindPort(0, emulator->LinkPath());
    // Opened before the dialog's port, which then takes the line exclusively.
    watch = ::open(emulator->DevicePath().c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    EXPECT_GE(watch, 0);
  }
  // Stops the emulator before closing the watch descriptor, which is closed only if it opened.
  ~Receiver() {
    emulator->Stop();
    if (watch >= 0) ::close(watch);
  }
  ReceiverEmulator& operator*() { return *emulator; }
  ReceiverEmulator* operator->() { return emulator.get(); }

  std::atomic<int> replies{0};
  std::unique_ptr<ReceiverEmulator> emulator;
  bool started = false;
  // The read-only, non-blocking descriptor handed to WaitQueued to see bytes on the port's side;
  // it stays -1 if the open failed.
  int watch = -1;
};

// Emulator options that name only the variant and leave the replies to the emulator.
EmulatorOptions ForVariant(int variant) {
  EmulatorOptions options;
  options.variant = variant;
  return options;
}

// Ticks the dialog by hand until its upload is done or it ends: before each
// tick, waits until the emulator's next reply is wholly on the port's side,
// so every tick takes one.
void PumpUpgrade(UpgradeSoftwareDialog& dialog, Receiver& receiver, std::uint32_t blockCount) {
  // Runs while the dialog is modal and its upgrade timer runs. The timer has stopped by the time
  // the done state shows, so the loop ends after the final reply.
  while (dialog.IsRunningModal() && dialog.IsTimerRunning(TICK)) {
    const std::uint32_t taken = dialog.SentBlocks();
    // Twelve queued bytes are one whole reply, so the tick never meets a partial frame and never
    // counts silence.
    ASSERT_TRUE(WaitQueued(receiver.watch, 12)) << "no reply after " << taken << " blocks";
    dialog.OnTimer(TICK);
    // Every tick here must take a reply and release a block or the final acknowledgement.
    ASSERT_GT(dialog.SentBlocks(), taken);
    // Skipped for the final reply, which leaves SentBlocks at blockCount + 1 and the done state to
    // ExpectDoneState.
    if (dialog.SentBlocks() <= blockCount) {
      // The block just released is not yet acknowledged. After the 129th reply, SentBlocks is 129,
      // the label reads "128/256 blocks" and the bar shows 128 * 100 / 256 = 50.
      const std::uint32_t acknowledged = dialog.SentBlocks() - 1;
      ASSERT_EQ(uitest::Text(dialog, 1087), BlocksLabel(acknowledged, blockCount));
      ASSERT_EQ(uitest::ProgressPos(dialog, 1057), static_cast<int>(acknowledged * 100 / blockCount));
      ASSERT_EQ(dialog.ReplyWaitMs(), 0u);
    }
  }
}

// The state of a finished upload while "Close" is on screen.
void ExpectDoneState(UpgradeSoftwareDialog& dialog, std::uint32_t blockCount) {
  // After the last acknowledgement the dialog stays modal. Cancel (id 2) reads Close, the warning
  // in 1093 is shown and every timer has stopped, so nothing more is sent until the user closes
  // it.
  EXPECT_TRUE(dialog.IsRunningModal());
  EXPECT_EQ(dialog.SentBlocks(), blockCount + 1);
  EXPECT_EQ(uitest::Text(dialog, 1087), BlocksLabel(blockCount, blockCount));
  EXPECT_EQ(uitest::ProgressPos(dialog, 1057), 100);
  EXPECT_EQ(uitest::Text(dialog, 2), "Close");
  EXPECT_TRUE(uitest::IsShown(dialog, 1093));
  EXPECT_EQ(uitest::Text(dialog, 1093),
            "Dont' power off during Saving Data.... The Receiver will Auto Reboot！");
  EXPECT_TRUE(dialog.RunningTimers().empty());
}

// --- complete upgrades ----------------------------------------------------

struct CompleteCase {
  const char* name;
  int variant;
  std::vector<UpgradeReply> replies;  // empty: the emulator's own choice
};

void PrintTo(const CompleteCase& c, std::ostream* os) { *os << c.name; }

class CompleteUpgrade : public ::testing::TestWithParam<CompleteCase> {};

// Each image goes once through the emulator, with the body ticking by hand. The emulator must
// report upgrade-complete and count blocks + 1 replies before Close is clicked. Close ends the
// dialog with IDCANCEL and no message.
TEST_P(CompleteUpgrade, SendsEveryBlockOnceAndStopsOnce) {
  const CompleteCase& c = GetParam();
  const std::uint32_t blocks = c.variant % 2 == 0 ? 256 : 512;
  TempDir dir;
  // A file of exactly the signature's blocks: 1048589 bytes for even variants or 2097165 for odd
  // ones.
  const Bytes image = ImageBytes(SIGNATURES[c.variant], 13 + blocks * BLOCK, 7u + static_cast<unsigned>(c.variant));
  const std::string path = WriteFile(dir, "rom.bin", image);
  EmulatorOptions options = ForVariant(c.variant);
  options.upgradeReplies = c.replies;
  Receiver receiver(dir, options);
  ASSERT_TRUE(receiver.started);
  uitest::ScriptedPrompts prompts;

  std::int32_t portIndex = 0;
  UpgradeSoftwareDialog dialog(path, portIndex);
  bool ran = false;
  const int result = uitest::RunModal(
      dialog,
      [&] {
        ran = true;
        PumpUpgrade(dialog, receiver, blocks);
        ExpectDoneState(dialog, blocks);
        EXPECT_TRUE(receiver->WaitForEvent("upgrade-complete", 5s));
        EXPECT_EQ(receiver.replies, static_cast<int>(blocks) + 1);
        EXPECT_TRUE(uitest::Click(dialog, 2));
      },
      180000);
  EXPECT_TRUE(ran);
  EXPECT_EQ(result, IDCANCEL);
  EXPECT_TRUE(prompts.Messages().empty());
  // What the emulator took as upgrade data must be every block in order.
  EXPECT_EQ(receiver->UpgradeReceived(), Blocks(image, blocks));
  // Exactly the command, every block once, and one CMD_STOP: nothing else on the wire.
  EXPECT_EQ(receiver->ReceivedBytes(), Concat({UPGRADE, Blocks(image, blocks), STOP}));
}

// Rows that list replies name the emulator's answers; the Fta and HCI rows cover each reply their
// family accepts, while empty rows leave the choice to the emulator.
INSTANTIATE_TEST_SUITE_P(
    Images, CompleteUpgrade,
    ::testing::Values(
        CompleteCase{"Fta29_1", 0, {}},
        CompleteCase{"Fta39_2_EveryFtaReply", 3,
                     {UpgradeReply::Variant, UpgradeReply::PlainAck, UpgradeReply::Code11, UpgradeReply::CodeAA,
                      UpgradeReply::Variant}},
        CompleteCase{"CI29_1", 4, {}},
        CompleteCase{"HCI39_2_EveryCiReply", 11,
                     {UpgradeReply::Variant, UpgradeReply::CodeF0, UpgradeReply::CodeF2, UpgradeReply::CodeFF,
                      UpgradeReply::Variant}},
        CompleteCase{"T29_1_VariantFrameThroughout", 12, {UpgradeReply::Variant}}),
    [](const auto& p) { return std::string(p.param.name); });

// 2 MiB + 13 bytes under a 256-block signature: refused before the port opens,
// so the receiver hears nothing at all.
TEST(UpgradeSoftwareDialog, LargeFileWithSmallSignatureIsRefusedBeforeThePortOpens) {
  TempDir dir;
  const std::string path = WriteFile(dir, "rom.bin", ImageBytes(SIGNATURES[0], LARGE_FILE, 99));
  Receiver receiver(dir, ForVariant(0));
  ASSERT_TRUE(receiver.started);
  uitest::ScriptedPrompts prompts;
  std::int32_t portIndex = 0;
  UpgradeSoftwareDialog dialog(path, portIndex);
  bool shown = false;
  // RunModal returns IDCANCEL without running the body, so shown stays false, SentBlocks stays 0,
  // and not even the upgrade command reaches the line.
  EXPECT_EQ(uitest::RunModal(dialog, [&] { shown = true; }), IDCANCEL);
  EXPECT_FALSE(shown);
  EXPECT_EQ(prompts.MessageTexts(), std::vector<std::string>{"file size error！"});
  EXPECT_TRUE(receiver->ReceivedBytes().empty());
  EXPECT_EQ(dialog.SentBlocks(), 0u);
}

// The one run on the real modal loop with its real 50 ms timer.
TEST(UpgradeSoftwareDialog, CompletesOnRealTimersAndCloses) {
  TempDir dir;
  const Bytes image = ImageBytes(SIGNATURES[2], SMALL_FILE, 3);
  const std::string path = WriteFile(dir, "rom.bin", image);
  Receiver receiver(dir, ForVariant(2));
  ASSERT_TRUE(receiver.started);
  uitest::ScriptedPrompts prompts;
  std::int32_t portIndex = 0;
  UpgradeSoftwareDialog dialog(path, portIndex);
  std::string firstText;
  const int result = uitest::RunModal(
      dialog,
      [&] {
        firstText = uitest::Text(dialog, 1087);
        // Real ticks run the upload; waiting stops once Close appears or the dialog has left its
        // modal loop.
        uitest::ProcessEventsUntil(
            [&] { return !dialog.IsRunningModal() || uitest::Text(dialog, 2) == "Close"; }, 120000);
        ExpectDoneState(dialog, 256);
        EXPECT_TRUE(receiver->WaitForEvent("upgrade-complete blocks=256", 5s));
        // Done stays on screen until the user closes it, and nothing more is sent.
        uitest::ProcessEventsFor(200);
        EXPECT_TRUE(dialog.IsRunningModal());
        EXPECT_TRUE(uitest::Click(dialog, 2));
      },
      180000);
  EXPECT_EQ(result, IDCANCEL);
  EXPECT_TRUE(firstText == BlocksLabel(0, 0) || firstText == BlocksLabel(0, 256)) << firstText;
  EXPECT_TRUE(prompts.Messages().empty());
  // 256 blocks take 257 replies, the last acknowledging block 255.
  EXPECT_EQ(receiver.replies, 257);
  EXPECT_EQ(receiver->ReceivedBytes(), Concat({UPGRADE, Blocks(image, 256), STOP}));
}

// --- failures against the emulator ---------------------------------------

struct EmulatorFailureCase {
  // One row: a file variant, emulator options that make the first reply fail, and the one message
  // expected.
  const char* name;
  int fileVariant;
  EmulatorOptions options;
  std::string message;
};

void PrintTo(const EmulatorFailureCase& c, std::ostream* os) { *os << c.name; }

class EmulatorFailure : public ::testing::TestWithParam<EmulatorFailureCase> {};

// The first reply fails, so only the command and then STOP reach the emulator. The message hook
// runs as the message appears and waits up to 2 s for the emulator's "frame CMD_STOP" event, so
// STOP must already be out. The message must be owned by the dialog, already hidden with its
// timers stopped.
TEST_P(EmulatorFailure, StopsEndsThenShowsTheMessage) {
  const EmulatorFailureCase& c = GetParam();
  TempDir dir;
  // Odd variants take the 512-block file, so each file matches its signature's size.
  const Bytes image = ImageBytes(SIGNATURES[c.fileVariant], c.fileVariant % 2 ? LARGE_FILE : SMALL_FILE, 5);
  const std::string path = WriteFile(dir, "rom.bin", image);
  Receiver receiver(dir, c.options);
  ASSERT_TRUE(receiver.started);
  uitest::ScriptedPrompts prompts;
  bool stopBeforeMessage = false;
  prompts.OnMessage([&](const uitest::MessageRecord&) {
    stopBeforeMessage = receiver->WaitForEvent("frame CMD_STOP", 2s);
  });
  std::int32_t portIndex = 0;
  UpgradeSoftwareDialog dialog(path, portIndex);
  const int result = uitest::RunModal(dialog, [] {}, 20000);
  EXPECT_EQ(result, IDCANCEL);
  ASSERT_EQ(prompts.Messages().size(), 1u);
  const uitest::MessageRecord& m = prompts.Messages()[0];
  EXPECT_EQ(m.text, c.message);
  EXPECT_EQ(m.caption, CAPTION);
  EXPECT_EQ(m.owner, &dialog);
  EXPECT_TRUE(m.ownerTimers.empty());
  EXPECT_FALSE(m.ownerVisible);
  EXPECT_TRUE(stopBeforeMessage);
  EXPECT_EQ(receiver->ReceivedBytes(), Concat({UPGRADE, STOP}));
}

// Options whose upgradeReplies name the emulator's answers.
EmulatorOptions WithReplies(int variant, std::vector<UpgradeReply> replies) {
  EmulatorOptions o = ForVariant(variant);
  o.upgradeReplies = std::move(replies);
  return o;
}

// Options with answerVariant set; AnsweringAs(5, 0) yields the mismatch that names <Fta 29 1>.
EmulatorOptions AnsweringAs(int variant, int answer) {
  EmulatorOptions o = ForVariant(variant);
  o.answerVariant = answer;
  return o;
}

// A CI file refuses the plain ack with the C text, and an Fta file refuses 0xF0 with the F text. A
// CI 29 2 file meeting a receiver that answers as variant 0 gets the mismatch naming both.
INSTANTIATE_TEST_SUITE_P(
    Replies, EmulatorFailure,
    ::testing::Values(
        EmulatorFailureCase{"CiImageRefusesPlainAck", 4, WithReplies(4, {UpgradeReply::PlainAck}), "no answer C！"},
        EmulatorFailureCase{"FtaImageRefusesF0", 0, WithReplies(0, {UpgradeReply::CodeF0}), "no answer F！"},
        EmulatorFailureCase{"ReceiverNamesAnotherVariant", 5, AnsweringAs(5, 0),
                            "software version incorrect！\r\npls send below information to your provider！\r\n\r\n"
                            "\"error version <CI 29 2> to <Fta 29 1>\""}),
    [](const auto& p) { return std::string(p.param.name); });

// --- the test as the receiver, ticks driven by hand -------------------------

// Plays the receiver on a pseudo-terminal bound to COM1.
class PtyReceiver {
 public:
  PtyReceiver() { EXPECT_TRUE(pty.IsOpen() && pty.BindPort(1)); }

  // Writes bytes and waits until the device holds them, so the next tick sees them.
  void Send(const Bytes& bytes) {
    // The device side's queued count before the write, so the wait is for these bytes on top of
    // any still unread.
    const std::size_t before = Queued(pty.DeviceFd());
    ASSERT_TRUE(pty.WriteAll(bytes));
    // Once all the bytes are queued, the dialog's next OnTimer reads the whole reply in one tick.
    ASSERT_TRUE(WaitQueued(pty.DeviceFd(), before + bytes.size()));
  }
  // Reads exactly n bytes of what the dialog sent, waiting up to 2 s.
  Bytes Take(std::size_t n) { return pty.ReadExactly(n, 2s); }
  // All the dialog sent that has not been taken. A marker written on the
  // device's own side travels behind it, so what precedes the marker is the
  // whole rest: no window to guess.
  Bytes Rest() {
    const std::string mark = "<end of what the PC sent>";
    EXPECT_EQ(::write(pty.DeviceFd(), mark.data(), mark.size()), static_cast<ssize_t>(mark.size()));
    Bytes got;
    // True once the bytes read end with the marker, compared back to front from the tail.
    const auto marked = [&] { return got.size() >= mark.size() && std::equal(mark.rbegin(), mark.rend(), got.rbegin()); };
    while (!marked()) {
      const Bytes more = pty.ReadAvailable(2s);
      // An empty read within 2 s ends the loop, so a lost marker fails the test instead of hanging
      // it.
      if (more.empty()) break;
      got.insert(got.end(), more.begin(), more.end());
    }
    if (!marked()) {
      ADD_FAILURE() << "the marker did not come through";
      return got;
    }
    // Drops the marker, leaving only the dialog's bytes.
    got.resize(got.size() - mark.size());
    return got;
  }

 private:
  PtyPair pty;
};

struct PtyCase {
  // Shared setup for the hand-driven tests: the file in a temporary dir, the pty receiver, the
  // message recorder and port index 0.
  TempDir dir;
  Bytes image;
  std::string path;
  PtyReceiver receiver;
  uitest::ScriptedPrompts prompts;
  std::int32_t portIndex = 0;

  // Members initialize in declaration order, so dir exists and image is filled before path's
  // initializer writes the file, and the receiver binds its port only after that.
  explicit PtyCase(int variant)
      : image(ImageBytes(SIGNATURES[variant], variant % 2 ? LARGE_FILE : SMALL_FILE, 11)),
        path(WriteFile(dir, "rom.bin", image)) {}

  // Block i as it goes on the line: 4096 bytes starting at 13 + i * 4096.
  Bytes Block(std::size_t i) const {
    auto begin = image.begin() + 13 + static_cast<std::ptrdiff_t>(i * BLOCK);
    return Bytes(begin, begin + BLOCK);
  }
};

// One row: the image variant, the reply sent to answer the command, and the message expected.
struct ReplyCase {
  const char* name;
  int variant;
  Bytes reply;
  const char* refusal;  // nullptr: accepted
};

void PrintTo(const ReplyCase& c, std::ostream* os) { *os << c.name; }

class ReplyRule : public ::testing::TestWithParam<ReplyCase> {};

// The hook takes 12 bytes when the message appears, so a refused reply must already have sent
// STOP. An accepted reply releases block 0, the same reply again releases block 1 with one block
// acknowledged, and Cancel then reports one written block. A refused reply leaves SentBlocks at 0.
// Either way, Rest finds nothing else sent.
TEST_P(ReplyRule, AcceptsOnlyTheFamilysReplies) {
  const ReplyCase& c = GetParam();
  PtyCase t(c.variant);
  bool stopBeforeMessage = false;
  t.prompts.OnMessage([&](const uitest::MessageRecord&) { stopBeforeMessage = t.receiver.Take(12) == STOP; });
  UpgradeSoftwareDialog dialog(t.path, t.portIndex);
  uitest::RunModal(dialog, [&] {
    ASSERT_EQ(t.receiver.Take(12), UPGRADE);
    t.receiver.Send(c.reply);
    dialog.OnTimer(TICK);
    if (c.refusal == nullptr) {
      EXPECT_TRUE(dialog.IsRunningModal());
      EXPECT_EQ(dialog.SentBlocks(), 1u);
      EXPECT_EQ(t.receiver.Take(BLOCK), t.Block(0));
      // Accepted later too: it releases the next block.
      t.receiver.Send(c.reply);
      dialog.OnTimer(TICK);
      EXPECT_EQ(t.receiver.Take(BLOCK), t.Block(1));
      EXPECT_EQ(uitest::Text(dialog, 1087), BlocksLabel(1, c.variant % 2 ? 512 : 256));
      // Cancelling mid-upload sends nothing more; the incomplete-software message follows once the
      // dialog has ended.
      dialog.OnCancel();
    }
  });
  if (c.refusal == nullptr) {
    EXPECT_EQ(t.prompts.MessageTexts(),
              std::vector<std::string>{IncompleteText(1, c.variant % 2 ? 512 : 256)});
  } else {
    ASSERT_EQ(t.prompts.Messages().size(), 1u);
    EXPECT_EQ(t.prompts.Messages()[0].text, c.refusal);
    EXPECT_TRUE(t.prompts.Messages()[0].ownerTimers.empty());
    EXPECT_TRUE(stopBeforeMessage);
    EXPECT_EQ(dialog.SentBlocks(), 0u);
  }
  EXPECT_TRUE(t.receiver.Rest().empty());
}

const char* const C_REFUSED = "no answer C！";

// The whole reply rule is a table over a line in memory (upgrade_exchange_test);
// these rows prove the dialog wires it: one accepted, one refused, one mismatch.
INSTANTIATE_TEST_SUITE_P(
    Families, ReplyRule,
    ::testing::Values(
        ReplyCase{"FtaPlainAck", 0, Frame(0x00, 0x00), nullptr},
        ReplyCase{"CiRefusesPlainAck", 4, Frame(0x00, 0x00), C_REFUSED},
        ReplyCase{"HciOtherVariantIsAMismatch", 8, Frame(0x10, 0x0A),
                  "software version incorrect！\r\npls send below information to your provider！\r\n\r\n"
                  "\"error version <HCI 29 1> to <HCI 29 2>\""}),
    [](const auto& p) { return std::string(p.param.name); });

// The three frames go in one write, 36 bytes, and each tick takes one, so the third tick still
// finds the last. The fourth tick finds nothing, counts 50 ms and sends nothing. Cancel then
// reports two written blocks, since three replies acknowledge two.
TEST(UpgradeSoftwareDialog, TakesOneReplyPerTickAndLeavesTheRestQueued) {
  PtyCase t(0);
  UpgradeSoftwareDialog dialog(t.path, t.portIndex);
  uitest::RunModal(dialog, [&] {
    ASSERT_EQ(t.receiver.Take(12), UPGRADE);
    t.receiver.Send(Concat({PLAIN_ACK_BYTES, PLAIN_ACK_BYTES, Frame(0x00, 0x00, 0x00)}));
    dialog.OnTimer(TICK);
    EXPECT_EQ(dialog.SentBlocks(), 1u);
    EXPECT_EQ(t.receiver.Take(BLOCK), t.Block(0));
    dialog.OnTimer(TICK);
    EXPECT_EQ(dialog.SentBlocks(), 2u);
    EXPECT_EQ(t.receiver.Take(BLOCK), t.Block(1));
    dialog.OnTimer(TICK);  // the third reply, queued since the first tick
    EXPECT_EQ(dialog.SentBlocks(), 3u);
    EXPECT_EQ(t.receiver.Take(BLOCK), t.Block(2));
    EXPECT_EQ(uitest::Text(dialog, 1087), BlocksLabel(2, 256));
    dialog.OnTimer(TICK);  // nothing left
    EXPECT_EQ(dialog.SentBlocks(), 3u);
    EXPECT_EQ(dialog.ReplyWaitMs(), 50u);
    dialog.OnCancel();
  });
  EXPECT_EQ(t.prompts.MessageTexts(), std::vector<std::string>{IncompleteText(2, 256)});
  EXPECT_TRUE(t.receiver.Rest().empty());
}

// Fewer than 12 bytes count as silence; 60 such ticks in a row end the upload,
// counted afresh after every block.
class SilentTicks : public ::testing::TestWithParam<int> {};

// Variant 4 is CI, so 0xF0 is an accepted reply. Before each of blocksFirst blocks, 30 silent
// ticks count 1500 ms, short of the limit. The reply then sends the block and zeroes the wait. The
// 11 bytes sent afterwards are not a whole frame and count as silence.
TEST_P(SilentTicks, FiftyNineDoNothingAndTheSixtiethFails) {
  const int blocksFirst = GetParam();
  PtyCase t(4);
  bool stopBeforeMessage = false;
  t.prompts.OnMessage([&](const uitest::MessageRecord&) { stopBeforeMessage = t.receiver.Take(12) == STOP; });
  UpgradeSoftwareDialog dialog(t.path, t.portIndex);
  uitest::RunModal(dialog, [&] {
    ASSERT_EQ(t.receiver.Take(12), UPGRADE);
    // A real tick may have come before this runs; it can only have counted silence.
    std::uint32_t counted = dialog.ReplyWaitMs();
    for (int b = 0; b < blocksFirst; ++b) {
      for (int i = 0; i < 30; ++i) dialog.OnTimer(TICK);
      t.receiver.Send(Frame(0x00, 0xF0));
      dialog.OnTimer(TICK);
      ASSERT_EQ(t.receiver.Take(BLOCK), t.Block(static_cast<std::size_t>(b)));
      ASSERT_EQ(dialog.ReplyWaitMs(), 0u);
      counted = 0;
    }
    t.receiver.Send(Bytes(PLAIN_ACK_BYTES.begin(), PLAIN_ACK_BYTES.end() - 1));  // 11 bytes
    // Tops the wait up to 59 silent ticks in all: with counted 0 it runs 59, and with counted 50
    // from one real tick it runs 58, reaching 2950 ms either way.
    const int silent = 59 - static_cast<int>(counted / 50);
    for (int i = 0; i < silent; ++i) dialog.OnTimer(TICK);
    EXPECT_TRUE(dialog.IsRunningModal());
    EXPECT_TRUE(t.prompts.Messages().empty());
    EXPECT_EQ(dialog.ReplyWaitMs(), 2950u);
    EXPECT_TRUE(t.receiver.Rest().empty());
    dialog.OnTimer(42);  // not the upgrade's timer: ignored
    EXPECT_EQ(dialog.ReplyWaitMs(), 2950u);
    // The 60th silent tick sends STOP, shows "no answer1！" and ends the dialog.
    dialog.OnTimer(TICK);
    EXPECT_FALSE(dialog.IsRunningModal());
  });
  ASSERT_EQ(t.prompts.Messages().size(), 1u);
  const uitest::MessageRecord& m = t.prompts.Messages()[0];
  EXPECT_EQ(m.text, "no answer1！");
  EXPECT_EQ(m.caption, CAPTION);
  EXPECT_TRUE(m.ownerTimers.empty());
  EXPECT_FALSE(m.ownerVisible);
  EXPECT_TRUE(stopBeforeMessage);
  // Only the blocks released before the silence were sent.
  EXPECT_EQ(dialog.SentBlocks(), static_cast<std::uint32_t>(blocksFirst));
  EXPECT_TRUE(t.receiver.Rest().empty());
}

// Silence from the command on, and silence after two blocks.
INSTANTIATE_TEST_SUITE_P(Counts, SilentTicks, ::testing::Values(0, 2),
                         [](const auto& p) { return "AfterBlocks" + std::to_string(p.param); });

// --- the user ends it -----------------------------------------------------

// The record's last line, as members by key.
std::map<std::string, std::string> LastRecordLine(const std::string& path) {
  std::map<std::string, std::string> members;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return members;
  RecordLineReader reader(file);
  FlatJsonObject object;
  std::string_view line;
  std::string last;
  while (reader.Next(line)) last = line;
  std::fclose(file);
  if (!object.Parse(last)) return members;
  for (const char* key : {"event", "result", "message", "blocks", "blocks_total"}) {
    if (const JsonMember* m = object.Find(key)) members[key] = m->value;
  }
  return members;
}

struct UserEndCase {
  const char* name;
  bool escKey;           // else the Cancel button
  int acceptedReplies;   // before the user ends it: each released one block
};

void PrintTo(const UserEndCase& c, std::ostream* os) { *os << c.name; }

class UserEnds : public ::testing::TestWithParam<UserEndCase> {};

// Cancel and Esc end at once and send nothing; with blocks written the user
// is told, after the dialog has ended, what the receiver now holds.
TEST_P(UserEnds, SendNothingAndTellOfIncompleteSoftware) {
  const UserEndCase& c = GetParam();
  PtyCase t(0);
  const std::string recordPath = t.dir.Path("record.jsonl").string();
  ::setenv("MORVANE_RECORD", recordPath.c_str(), 1);
  int result = 0;
  {
    UpgradeSoftwareDialog dialog(t.path, t.portIndex);
    result = uitest::RunModal(dialog, [&] {
      ASSERT_EQ(t.receiver.Take(12), UPGRADE);
      // Each accepted reply releases one block, so 25 replies put blocks 0 to 24 on the line.
      for (int i = 0; i < c.acceptedReplies; ++i) {
        t.receiver.Send(PLAIN_ACK_BYTES);
        dialog.OnTimer(TICK);
        ASSERT_EQ(t.receiver.Take(BLOCK), t.Block(static_cast<std::size_t>(i)));
      }
      // The OK command does nothing, nor does Enter on the focused Cancel button.
      dialog.OnOK();
      dialog.OnCommand(IDOK);
      dialog.SetControlFocus(2);
      EXPECT_TRUE(uitest::PressKeyOn(dialog, 2, VK_RETURN));
      EXPECT_TRUE(dialog.IsRunningModal());
      EXPECT_TRUE(t.prompts.Messages().empty());
      if (c.escKey) {
        EXPECT_TRUE(uitest::PressKey(dialog, VK_ESCAPE));
      } else {
        EXPECT_TRUE(uitest::Click(dialog, 2));
      }
      // Ending stops every timer at once, and Rest below shows that no STOP or other byte follows.
      EXPECT_FALSE(dialog.IsRunningModal());
      EXPECT_TRUE(dialog.RunningTimers().empty());
    });
  }
  ::unsetenv("MORVANE_RECORD");
  EXPECT_EQ(result, IDCANCEL);
  EXPECT_TRUE(t.receiver.Rest().empty());
  const auto line = LastRecordLine(recordPath);
  EXPECT_EQ(line.count("event") ? line.at("event") : "", "ended");
  EXPECT_EQ(line.count("result") ? line.at("result") : "", "interrupted");
  // With no block sent there is nothing to warn of: no message, and no blocks member in the
  // record.
  if (c.acceptedReplies == 0) {
    EXPECT_TRUE(t.prompts.Messages().empty());
    EXPECT_EQ(line.count("blocks"), 0u);
    return;
  }
  // The last released block is unacknowledged: 25 accepted replies mean 24 written, so the text
  // reads "24/256 blocks written: …".
  const std::uint32_t written = static_cast<std::uint32_t>(c.acceptedReplies) - 1;  // acknowledged
  ASSERT_EQ(t.prompts.Messages().size(), 1u);
  const uitest::MessageRecord& m = t.prompts.Messages()[0];
  EXPECT_EQ(m.text, IncompleteText(written, 256));
  EXPECT_EQ(m.caption, CAPTION);
  EXPECT_TRUE(m.ownerTimers.empty());
  EXPECT_FALSE(m.ownerVisible);
  EXPECT_EQ(line.count("message") ? line.at("message") : "", IncompleteText(written, 256));
  EXPECT_EQ(line.count("blocks") ? line.at("blocks") : "", std::to_string(written));
  EXPECT_EQ(line.count("blocks_total") ? line.at("blocks_total") : "", "256");
}

// Each way of ending, before any block and after some: 25 and 16 replies leave 24 and 15 blocks
// written.
INSTANTIATE_TEST_SUITE_P(
    Ways, UserEnds,
    ::testing::Values(UserEndCase{"CancelButtonBeforeAnyBlock", false, 0}, UserEndCase{"EscKeyBeforeAnyBlock", true, 0},
                      UserEndCase{"CancelButtonAfter24Blocks", false, 25},
                      UserEndCase{"EscKeyAfter15Blocks", true, 16}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace

}  // namespace morvane
