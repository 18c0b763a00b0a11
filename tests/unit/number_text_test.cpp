/*
 * Checks that a float survives FromSingle followed by ToSingle exactly, and that ToSingle throws
 * Failure for text that is not wholly a finite decimal number.
 */
#include "number_text.h"

#include <gtest/gtest.h>

#include "failure_rule.h"

namespace {

TEST(NumberText, RoundTripsSingles) {
  for (const float value : {0.0f, 6537.5f, 6540.0f, -200.0f, 0.9787498f, 28800.0f}) {
    EXPECT_EQ(quorvel::number_text::ToSingle(quorvel::number_text::FromSingle(value)), value);
  }
}

TEST(NumberText, RejectsNonNumbers) {
  for (const char* text : {"", "Default", "1,5", "inf", "nan", "0x10", "1e", "--1", "."}) {
    EXPECT_THROW(quorvel::number_text::ToSingle(text), quorvel::Failure) << text;
  }
}

}  // namespace
