/*
 * Checks that a beep calls the installed sink, and that installing another returns the one before
 * it.
 */
#include <gtest/gtest.h>

#include "qkutl.h"

namespace {

int g_beeps = 0;

void CountBeep() { ++g_beeps; }

TEST(Beep, GoesToTheInstalledSinkAndIsSilentWithoutOne) {
  g_beeps = 0;
  UtlBeepSink before = UtlSetBeepSink(CountBeep);
  UtlBeep();
  UtlBeep();
  EXPECT_EQ(g_beeps, 2);
  EXPECT_EQ(UtlSetBeepSink(nullptr), CountBeep);
  UtlBeep();  // no sink: nothing happens
  EXPECT_EQ(g_beeps, 2);
  // Puts back the sink found at the start.
  UtlSetBeepSink(before);
}

}  // namespace
