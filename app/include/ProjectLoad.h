// CThreadDeserializationObject: the work of one project load thread: it fills a new document that
// no view sees yet from a copy of the parsed project file, reporting its steps to the progress
// dialog, and always calls the finished callback, so the dialog always closes.
#pragma once

#include <json/json.h>

#include "afxwin.h"
#include "AfxString.h"

class CTDocument;
class CWnd;

class CThreadDeserializationObject {
 public:
  virtual ~CThreadDeserializationObject() = default;

  CTDocument* document = nullptr;  // not owned
  CString projectPath;
  Json::Value root;
  void (*onFinished)(void* context) = nullptr;
  void (*onProgress)(void* context, LPCWSTR text, int step) = nullptr;
  void* callbackContext = nullptr;
  bool loaded = false;  // the document took the tree (set by the thread before it finishes)
};

// Reads path into a new document on a worker thread under the modal load-progress dialog, parented
// to parent. Returns the filled document (owned by the caller), or null after the user was told the
// file cannot be opened (the open project is left as it is). converted: the file is an older
// project's temporary conversion; the document keeps originalPath and is marked converted.
CTDocument* LoadProjectDocument(CWnd* parent, const CString& path, const CString& originalPath, bool converted);
