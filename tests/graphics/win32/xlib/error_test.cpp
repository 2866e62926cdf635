// The Win32 error reporter and the record memory: the box text of injected failures, Yes going
// on, No ending a command "FATAL" with nothing run after the box; the assertion print.
#include <gtest/gtest.h>

#include "child.h"
#include "layer.h"
#include "xlib/error.h"
#include "xlib/memory.h"

namespace {

class ErrorBox : public w32test::Layer {};

TEST_F(ErrorBox, TextOfInjectedFailures) {
  struct Case {
    const char* call;
    DWORD code;
    const char* file;
    int line;
    const char* text;
  };
  // Each text is the caller's line, the system's message with its own line end, and the question.
  // Line numbers are printed as 16-bit values, so 70000 appears as 70000 - 65536 = 4464.
  const Case cases[] = {
      {"CreateBitmap", ERROR_NOT_ENOUGH_MEMORY, "graphics/win32/driver/bitmap", 120,
       "graphics/win32/driver/bitmap: Error 8 from CreateBitmap on line 120:\n"
       "There is not enough memory to complete\r\nthe operation.\r\n\n\nContinue execution?"},
      {"BitBlt", ERROR_INVALID_HANDLE, "graphics/win32/driver/image", 300,
       "graphics/win32/driver/image: Error 6 from BitBlt on line 300:\n"
       "The handle is not valid.\r\n\n\nContinue execution?"},
      // A code without a system text: the reporter's own line follows the caller's.
      {"BitBlt", 4711, "graphics/win32/driver/image", 70000,
       "graphics/win32/driver/image: Error 4711 from BitBlt on line 4464:\n"
       "Unable to obtain error message text! \ngraphics/win32/xlib/error: Error 317 from FormatMessage on line 38"
       "\n\nContinue execution?"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    // Clears the box and call records of the previous case, so that one box and one beep can be
    // expected each time.
    w32_reset();
    // The plan makes the first such call fail with the code given. Even a code like 4711, which
    // the call would not produce by itself, then reaches the reporter through GetLastError.
    w32_fail_call(c.call, 1, c.code);
    BOOL failed = std::string(c.call) == "CreateBitmap" ? CreateBitmap(4, 4, 1, 1, nullptr) == nullptr
                                                         : !BitBlt(nullptr, 0, 0, 1, 1, nullptr, 0, 0, SRCCOPY);
    ASSERT_TRUE(failed);
    report_api_error(c.file, c.line, c.call, GetLastError());
    ASSERT_EQ(w32_message_boxes().size(), 1u);
    const W32MessageBoxRecord& box = w32_message_boxes()[0];
    EXPECT_EQ(box.caption, "Windows API Error");
    EXPECT_EQ(box.text, c.text);
    EXPECT_EQ(box.type, MB_YESNO | MB_ICONEXCLAMATION | MB_SETFOREGROUND);
    EXPECT_EQ(box.answer, IDYES) << "headless without a scripted answer: Yes";
    EXPECT_EQ(w32_call_count("MessageBeep"), 1);
  }
}

// Getting past the call is itself part of the check: after Yes the reporter must return.
TEST_F(ErrorBox, ScriptedYesReturnsToTheCaller) {
  script("answer yes\n");
  report_api_error("graphics/win32/xlib/window", 10, "GetClientRect", ERROR_INVALID_WINDOW_HANDLE);
  ASSERT_EQ(w32_message_boxes().size(), 1u);
  EXPECT_EQ(w32_message_boxes()[0].answer, IDYES);
}

TEST_F(ErrorBox, LongSystemTextIsCutToTheBox) {
  // The file name alone is longer than the 1023 characters kept, so the cut does not depend on the
  // length of the system's message.
  std::string file(1100, 'f');
  report_api_error(file.c_str(), 1, "GetDC", ERROR_INVALID_HANDLE);
  ASSERT_EQ(w32_message_boxes().size(), 1u);
  EXPECT_EQ(w32_message_boxes()[0].text.size(), 1023u);
}

// Answering No ends the process, so this runs the probe as a child and judges it by its status
// file and output.
TEST(ErrorBoxInACommand, NoEndsTheCommandFatalWithNothingAfterTheBox) {
  testchild::TempDir dir;
  testchild::write_file(dir / "e.arg", "");
  testchild::write_file(dir / "no.script", "answer no\n");
  testchild::Result r = testchild::run({std::string(MORVANE_BIN_DIR) + "/apierr_probe", "e"}, dir.path,
                                       {{"ZEM_INPUT_SCRIPT", dir / "no.script"}, {"ZEM_DEBUG", std::nullopt},
                                        {"ZEM_WINDOWS", "headless"}});
  // The status is padded with blanks and must match exactly. A child that ended without writing it
  // shows as "<missing>".
  EXPECT_EQ(testchild::read_file(dir / "e.sts").value_or("<missing>"), "FATAL           \n") << r.out << r.err;
  // 77 is the line the probe passes by hand, and 8 is ERROR_NOT_ENOUGH_MEMORY from its failure
  // plan.
  EXPECT_NE(r.err.find("graphics/win32/driver/bitmap: Error 8 from CreateBitmap on line 77:"), std::string::npos)
      << r.err;
  EXPECT_EQ(r.out.find("AFTER"), std::string::npos) << "the caller ran on after No:\n" << r.out;
}

TEST(ErrorBoxInACommand, YesLetsTheCommandFinish) {
  testchild::TempDir dir;
  testchild::write_file(dir / "e.arg", "");
  testchild::write_file(dir / "yes.script", "answer yes\n");
  testchild::Result r = testchild::run({std::string(MORVANE_BIN_DIR) + "/apierr_probe", "e"}, dir.path,
                                       {{"ZEM_INPUT_SCRIPT", dir / "yes.script"}, {"ZEM_DEBUG", std::nullopt},
                                        {"ZEM_WINDOWS", "headless"}});
  EXPECT_NE(r.out.find("AFTER"), std::string::npos) << r.out << r.err;
  // AOK shows that the probe went on to its normal exit after the box, and that the failed call
  // alone does not spoil the status.
  EXPECT_EQ(testchild::read_file(dir / "e.sts").value_or("<missing>"), "AOK             \n");
}

TEST(RecordMemory, SizeZeroAndNullDestinationAssert) {
  // Starts as a non-null marker, so the comparison below sees what mem_alloc stored and not a null
  // that was there before.
  void* block = reinterpret_cast<void*>(1);
  testing::internal::CaptureStderr();
  int16_t s = mem_alloc(&block, 0);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("\nAssertion failed:  graphics/win32/xlib/memory, line "), std::string::npos) << err;
  // Either result is accepted for size zero, as long as the status agrees with the pointer.
  EXPECT_EQ(s, block != nullptr ? 1 : 0) << "the allocation is still attempted";
  mem_free(block);

  testing::internal::CaptureStderr();
  // Without a destination nothing can be handed back, so the status is 0 as well as the assertion
  // being printed.
  EXPECT_EQ(mem_alloc(nullptr, 16), 0);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("Assertion failed:"), std::string::npos);

  ASSERT_EQ(mem_alloc(&block, 64), 1);
  EXPECT_NE(block, nullptr);
  EXPECT_EQ(mem_free(block), 1);
  // `block` still holds the address just freed, so the null expected below proves that a failed
  // allocation overwrites the caller's pointer.
  w32_fail_call("LocalAlloc", 1, ERROR_NOT_ENOUGH_MEMORY);
  EXPECT_EQ(mem_alloc(&block, 64), 0);
  EXPECT_EQ(block, nullptr);
}

TEST(RecordMemory, AssertionPrintCarriesTheLineAs16Bits) {
  testing::internal::CaptureStderr();
  // 65548 keeps only its low 16 bits, which leaves 12.
  mem_assert("graphics/win32/driver/canvas", 65536 + 12);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "\nAssertion failed:  graphics/win32/driver/canvas, line 12\n");
}

}  // namespace
