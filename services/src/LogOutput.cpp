/*
 * Appends log lines to a file, under a named mutex when one is given. Begin takes the mutex and
 * opens the file, WriteLine adds to it, and End closes the file and releases the mutex. A false
 * Begin holds nothing, so End belongs only to a true one, and on the same thread, since a mutex is
 * owned by the thread that waited for it.
 */
#include "LogOutput.h"

#include "ShlObj.h"
#include "Utf.h"

FileLogOutput::FileLogOutput(const std::u16string& fileName, const std::u16string& mutexName) {
  if (fileName.find(u'\\') != std::u16string::npos || fileName.find(u'/') != std::u16string::npos) {
    m_path = fileName;
  } else {
    WCHAR folder[MAX_PATH] = {};
    if (SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, SHGFP_TYPE_DEFAULT, folder)) && folder[0]) {
      m_path = std::u16string(folder) + u"/" + fileName;
    }
    // Without the folder there is no log: a fixed drive path is no place for this user's file.
  }
  if (!mutexName.empty()) {
    HANDLE handle = CreateMutexW(nullptr, FALSE, mutexName.c_str());
    if (handle) m_mutex = std::make_shared<qelID::Mutex>(handle);
  }
}

FileLogOutput::~FileLogOutput() {
  if (m_file) fclose(m_file);
}

bool FileLogOutput::Begin() {
  if (m_mutex) {
    DWORD wait = WaitForSingleObject(m_mutex->Get(), INFINITE);
    // An abandoned mutex is owned by the waiter just as well, so logging goes on after a former
    // owner died.
    if (wait != WAIT_OBJECT_0 && wait != WAIT_ABANDONED) return false;
  }
  std::string path = Utf16ToUtf8(m_path);
  for (char& c : path) {
    if (c == '\\') c = '/';
  }
  m_file = path.empty() ? nullptr : fopen(path.c_str(), "ab");
  if (!m_file) {
    if (m_mutex) ReleaseMutex(m_mutex->Get());
    return false;
  }
  return true;
}

void FileLogOutput::WriteLine(const std::u16string& line) {
  if (!m_file) return;
  std::string text = Utf16ToUtf8(line) + "\r\n";
  fwrite(text.data(), 1, text.size(), m_file);
}

void FileLogOutput::End() {
  if (m_file) {
    // Closing flushes the buffered lines, so it must come before the mutex is released.
    fclose(m_file);
    m_file = nullptr;
  }
  if (m_mutex) ReleaseMutex(m_mutex->Get());
}
