// The bytes of an image file for a decoder plug-in: FileImageSource maps the file read-only, follows
// a shortcut (a symbolic link here) to its target and probes the byte order of TIFF-like data.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

class ImageSource {
 public:
  virtual ~ImageSource() = default;
  virtual bool Open() { return true; }
  virtual int IsLittleEndian() { return 1; }
  virtual bool EnsureAvailable(uint32_t count);
  virtual void Close() {}
  virtual LPCWSTR GetFileName(int32_t* flag) {
    if (flag) *flag = 0;
    return nullptr;
  }
  virtual void SetFileName(LPCWSTR) {}
  virtual bool UseFileNameForDecoder() { return false; }

  const uint8_t* GetData() const { return m_data; }
  int32_t GetSize() const { return m_size; }
  int32_t GetAvailable() const { return m_available; }

 protected:
  const uint8_t* m_data = nullptr;
  int32_t m_size = 0;
  int32_t m_available = 0;
};

class FileImageSource : public ImageSource {
 public:
  FileImageSource(LPCWSTR path, int32_t offset, int32_t length);
  ~FileImageSource() override;

  bool Open() override;
  int IsLittleEndian() override { return m_littleEndian; }
  void Close() override;
  LPCWSTR GetFileName(int32_t* flag) override;
  void SetFileName(LPCWSTR path) override { m_path = path ? path : u""; }

 private:
  std::u16string m_path;
  HANDLE m_file = INVALID_HANDLE_VALUE;
  HANDLE m_mapping = nullptr;
  int32_t m_offset;
  int32_t m_littleEndian = 1;
  int32_t m_requestedSize;
};

// The read callback of the open record (context = the source).
int32_t ImageSourceRead(void* context, uint32_t count, int32_t* available, int32_t reserved);

// The target of a shortcut: a symbolic link's target, as a full path. S_OK with the target; S_FALSE
// without one (no link, or an empty target); a negative code when the link cannot be read.
HRESULT ResolveShortcut(LPCWSTR path, WCHAR** target);
