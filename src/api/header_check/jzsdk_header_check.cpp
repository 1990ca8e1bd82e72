// The host header compiles on its own as C++, with its interfaces.
#include "jzsdk/jzsdk.h"

int jzsdk_header_check_cpp(IJzScanEngineEx* engine, IJZFileRecognition* recognition) {
  static const JzInterfaceId kEngine = JZ_IID_SCAN_ENGINE_EX;
  return static_cast<int>(kEngine.data1) + (engine != nullptr ? 1 : 0) +
         (recognition != nullptr ? recognition->GetFileType("") : 0);
}
