#include "AirbrushInstructions.h"

#include <cstdlib>

#include "DevelopNumbers.h"
#include "WinResource.h"

namespace {

// Tokens between commas: commas before a token are skipped, spaces stay inside it. Once the text
// is used up one empty token is handed out; asking again fails.
class CStrokeTokens {
 public:
  explicit CStrokeTokens(const CString& text) : m_text(text.GetStdString()) {}

  bool Next(std::u16string& token) {
    if (m_exhausted)
      return false;
    while (m_pos < m_text.size() && m_text[m_pos] == u',')
      ++m_pos;
    if (m_pos >= m_text.size()) {
      m_exhausted = true;
      token.clear();
      return true;
    }
    const size_t comma = m_text.find(u',', m_pos);
    const size_t end = comma == std::u16string::npos ? m_text.size() : comma;
    token.assign(m_text, m_pos, end - m_pos);
    m_pos = comma == std::u16string::npos ? m_text.size() : comma + 1;
    return true;
  }
  bool NextInt(int32_t& value) {
    std::u16string token;
    if (!Next(token))
      return false;
    value = int32_t(wcstol(token.c_str(), nullptr, 10));
    return true;
  }
  bool NextUnsigned(uint32_t& value) {
    std::u16string token;
    if (!Next(token))
      return false;
    value = uint32_t(wcstoul(token.c_str(), nullptr, 10));
    return true;
  }
  bool NextFloat(float& value) {
    std::u16string token;
    if (!Next(token))
      return false;
    value = NarrowToFloat(wcstod(token.c_str(), nullptr));
    return true;
  }
  // An empty token gives `fallback`.
  bool NextIntOr(int32_t& value, int32_t fallback) {
    std::u16string token;
    if (!Next(token))
      return false;
    value = token.empty() ? fallback : int32_t(wcstol(token.c_str(), nullptr, 10));
    return true;
  }

 private:
  std::u16string m_text;
  size_t m_pos = 0;
  bool m_exhausted = false;
};

CString AirbrushDisplayName() {
  // A zero buffer size hands out the table's own text, which is not terminated.
  LPCWSTR text = nullptr;
  const int length = LoadStringW(nullptr, CAirbrushInstructions::StringAirbrushName, reinterpret_cast<LPWSTR>(&text), 0);
  return length > 0 && text ? CString(text, length) : CString();
}

}  // namespace

CAirbrushInstructions::CAirbrushInstructions() {
  Name = u"Airbrush";
  SecondName = AirbrushDisplayName();
}

CAirbrushInstructions::~CAirbrushInstructions() = default;

CString CAirbrushInstructions::Serialize() const {
  if (Invert)
    return CString(u"Invert");
  CString text;
  text.Format(u"%Id, ", Points.size());
  for (const POINTF& point : Points)
    text.AppendFormat(u"%.12f,%.12f, ", double(point.x), double(point.y));
  text.AppendFormat(u"%.12f, %.12f, ", double(Size), double(Feather));
  text.AppendFormat(u"%u, %d, %d, %d, %d, ", BrushValue1, BrushValue2, ToolValue, BrushValue3, BrushValue4);
  text.AppendFormat(u"%d,%d,%d,%d", BrushValue6, BrushValue7, BrushValue8, BrushValue9);
  return text;
}

bool CAirbrushInstructions::Deserialize(CString text) {
  if (text == u"Invert") {
    Invert = 1;
    BrushValue3 = 0;
    return true;
  }
  CStrokeTokens tokens(text);
  int32_t count = 0;
  if (!tokens.NextInt(count))
    return false;
  for (int32_t i = 0; i < count; ++i) {
    POINTF point{0.0f, 0.0f};
    if (!tokens.NextFloat(point.x) || !tokens.NextFloat(point.y))
      return false;
    Points.push_back(point);
  }
  if (!tokens.NextFloat(Size) || !tokens.NextFloat(Feather) || !tokens.NextUnsigned(BrushValue1) ||
      !tokens.NextInt(BrushValue2) || !tokens.NextInt(ToolValue))
    return false;
  if (ToolValue > MaxToolValue)
    return false;
  if (!tokens.NextInt(BrushValue3) || !tokens.NextInt(BrushValue4) || !tokens.NextInt(BrushValue6))
    return false;
  return tokens.NextIntOr(BrushValue7, 100) && tokens.NextIntOr(BrushValue8, 4) && tokens.NextIntOr(BrushValue9, 30);
}

std::shared_ptr<DrawingInstruction> CAirbrushInstructions::Clone() const {
  return std::make_shared<CAirbrushInstructions>(*this);
}
