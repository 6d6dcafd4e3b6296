// The tokens of the stroke texts: values between commas, read one after another.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <string>

#include "DevelopNumbers.h"
#include "afx.h"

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
