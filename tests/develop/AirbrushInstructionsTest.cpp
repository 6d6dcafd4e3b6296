// Stroke instructions: the base, and the airbrush text form written by its rules and read in
// both its written forms, malformed texts included.
#include <gtest/gtest.h>

#include "AirbrushInstructions.h"

namespace {

const char16_t kTwoPoints[] =
    u"2, 0.250000000000,0.500000000000, 0.750000000000,0.500000000000, 1.000000000000, 0.000000000000, 0, 0, "
    u"0, 15, 3, 0,100,4,30";

TEST(DrawingInstructionTest, BaseWritesAndReadsNothing) {
  DrawingInstruction base;
  EXPECT_EQ(base.GetName(), u"unknown tool name");
  EXPECT_EQ(base.GetSecondName(), u"unknown tool name");
  EXPECT_EQ(base.Serialize(), u"");
  base.ToolValue = 3;
  EXPECT_FALSE(base.Deserialize(u"1, 2, 3"));
  EXPECT_EQ(base.ToolValue, 3);
  CString name = base.GetName();
  name = u"changed";
  EXPECT_EQ(base.GetName(), u"unknown tool name");

  std::shared_ptr<DrawingInstruction> clone;
  {
    CAirbrushInstructions source;
    source.Points.push_back({0.5f, 0.25f});
    clone = source.Clone();
  }
  EXPECT_EQ(clone.use_count(), 1);
  EXPECT_EQ(clone->GetName(), u"Airbrush");
  auto* airbrush = dynamic_cast<CAirbrushInstructions*>(clone.get());
  ASSERT_NE(airbrush, nullptr);
  EXPECT_EQ(airbrush->Points.size(), 1u);
}

TEST(AirbrushInstructionsTest, NamesAndDefaults) {
  const CAirbrushInstructions a;
  EXPECT_EQ(a.GetName(), u"Airbrush");
  EXPECT_EQ(a.GetSecondName(), u"喷枪");  // string 8211 of the program's table
  EXPECT_EQ(a.Size, 1.0f);
  EXPECT_EQ(a.BrushValue3, 15);
  EXPECT_EQ(a.BrushValue4, 3);
  EXPECT_EQ(a.BrushValue7, 100);
  EXPECT_EQ(a.BrushValue8, 4);
  EXPECT_EQ(a.BrushValue9, 30);
}

TEST(AirbrushInstructionsTest, WritesByTheFormatRules) {
  CAirbrushInstructions a;
  a.Points = {{0.25f, 0.5f}, {0.75f, 0.5f}};
  EXPECT_EQ(a.Serialize(), kTwoPoints);
  CAirbrushInstructions tenth;
  tenth.Size = 0.1f;
  EXPECT_EQ(tenth.Serialize(), u"0, 0.100000001490, 0.000000000000, 0, 0, 0, 15, 3, 0,100,4,30");
  tenth.Invert = 1;
  EXPECT_EQ(tenth.Serialize(), u"Invert");
}

TEST(AirbrushInstructionsTest, ReadsBothWrittenForms) {
  // The rules' form and the older form without the blank before BrushValue6.
  const char16_t* forms[] = {
      kTwoPoints,
      u"2, 0.250000000000,0.500000000000, 0.750000000000,0.500000000000, 1.000000000000, 0.000000000000, 0, 0, "
      u"0, 15, 3,0,100,4,30"};
  for (const char16_t* form : forms) {
    CAirbrushInstructions a;
    ASSERT_TRUE(a.Deserialize(form)) << (form == kTwoPoints ? "rules" : "older");
    ASSERT_EQ(a.Points.size(), 2u);
    EXPECT_EQ(a.Points[1].x, 0.75f);
    EXPECT_EQ(a.Points[1].y, 0.5f);
    EXPECT_EQ(a.BrushValue3, 15);
    EXPECT_EQ(a.BrushValue4, 3);
    EXPECT_EQ(a.BrushValue6, 0);
    EXPECT_EQ(a.BrushValue7, 100);
    EXPECT_EQ(a.BrushValue9, 30);
  }
}

TEST(AirbrushInstructionsTest, RoundTripKeepsEveryWrittenField) {
  CAirbrushInstructions a;
  a.Points = {{0.125f, 0.875f}, {0.3f, 0.7f}, {1.0f, 0.0f}};
  a.Size = 0.0123f;
  a.Feather = 0.5f;
  a.BrushValue1 = 4000000000u;
  a.BrushValue2 = -7;
  a.ToolValue = 24;
  a.BrushValue3 = 11;
  a.BrushValue4 = -3;
  a.BrushValue5 = 99;
  a.BrushValue6 = 6;
  a.BrushValue7 = 70;
  a.BrushValue8 = 8;
  a.BrushValue9 = 9;
  CAirbrushInstructions b;
  ASSERT_TRUE(b.Deserialize(a.Serialize()));
  ASSERT_EQ(b.Points.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_FLOAT_EQ(b.Points[i].x, a.Points[i].x);
    EXPECT_FLOAT_EQ(b.Points[i].y, a.Points[i].y);
  }
  EXPECT_FLOAT_EQ(b.Size, a.Size);
  EXPECT_EQ(b.Feather, a.Feather);
  EXPECT_EQ(b.BrushValue1, a.BrushValue1);
  EXPECT_EQ(b.BrushValue2, -7);
  EXPECT_EQ(b.ToolValue, 24);
  EXPECT_EQ(b.BrushValue3, 11);
  EXPECT_EQ(b.BrushValue4, -3);
  EXPECT_EQ(b.BrushValue5, 0);  // not in the text
  EXPECT_EQ(b.BrushValue6, 6);
  EXPECT_EQ(b.BrushValue7, 70);
  EXPECT_EQ(b.BrushValue8, 8);
  EXPECT_EQ(b.BrushValue9, 9);
}

TEST(AirbrushInstructionsTest, MalformedTexts) {
  struct {
    const char16_t* text;
    bool ok;
    int toolValue;
    int value7;
    int value9;
  } cases[] = {
      {u"", false, 0, 100, 30},                                          // count 0, then nothing for Size
      {u"Invert ", false, 0, 100, 30},                                   // not the inverted form
      {u"0, 1, 0, 0, 0, 25, 15, 3, 0", false, 25, 100, 30},             // ToolValue above 24
      // Only one empty token is granted after the end: stopping after BrushValue6 defaults 7 and
      // fails on 8, stopping after BrushValue8 defaults 9 and succeeds.
      {u"0, 1, 0, 0, 0, 24, 15, 3, 0", false, 24, 100, 30},
      {u"0, 1, 0, 0, 0, -1, 15, 3, 0, 7, 8", true, -1, 7, 30},          // stops after BrushValue8
      {u"0,,, 1,,0, 0, 0, 5, 15, 3, 0, 7, 8, 9", true, 5, 7, 9},        // empty tokens do not count
      {u"0, 1, 0, 0, 0,  15, 15, 3, 0, 7, 8, 9", true, 15, 7, 9},       // blanks inside tokens
      {u"3, 0.1,0.2, 0.3", false, 0, 100, 30},                           // points run out
  };
  for (const auto& c : cases) {
    CAirbrushInstructions a;
    EXPECT_EQ(a.Deserialize(c.text), c.ok) << std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text));
    EXPECT_EQ(a.ToolValue, c.toolValue);
    EXPECT_EQ(a.BrushValue7, c.value7);
    EXPECT_EQ(a.BrushValue9, c.value9);
  }
}

TEST(AirbrushInstructionsTest, InvertAndAppendedPoints) {
  CAirbrushInstructions a;
  a.BrushValue7 = 55;
  ASSERT_TRUE(a.Deserialize(u"Invert"));
  EXPECT_EQ(a.Invert, 1);
  EXPECT_EQ(a.BrushValue3, 0);
  EXPECT_EQ(a.BrushValue7, 55);

  CAirbrushInstructions b;
  b.Points = {{0.9f, 0.9f}};
  ASSERT_TRUE(b.Deserialize(kTwoPoints));
  ASSERT_EQ(b.Points.size(), 3u);
  EXPECT_EQ(b.Points[0].x, 0.9f);
  EXPECT_EQ(b.Points[1].x, 0.25f);

  // A huge count fails when the points run out, without reserving for it.
  CAirbrushInstructions c;
  EXPECT_FALSE(c.Deserialize(u"2000000000, 0.5, 0.5"));
  EXPECT_EQ(c.Points.size(), 1u);
}

}  // namespace
