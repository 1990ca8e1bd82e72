// The interface of the file-type recognition object, in the order of its table.
#ifndef API_JZ_FILE_RECOGNITION_H_
#define API_JZ_FILE_RECOGNITION_H_

// Answers the file-type id of a file or buffer, or -1 when none could be determined.
class IJZFileRecognition {
 public:
  virtual bool Init() = 0;
  virtual int GetFileType(const char* path) = 0;
  virtual int GetFileTypeW(const wchar_t* path) = 0;
  virtual int GetBufferType(const void* buffer, unsigned length) = 0;
  // Drops the object's base-library reference and deletes the object.
  virtual void Release() = 0;
  virtual ~IJZFileRecognition() = default;
};

#endif  // API_JZ_FILE_RECOGNITION_H_
