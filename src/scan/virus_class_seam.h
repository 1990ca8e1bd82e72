// The scan-result builder's access to the virus-class table, which maps a detection to
// the main name of its class. Until the virus-class table exists: no table is loaded and
// no detection finds a class, so every main name stays "unknown".
#ifndef SCAN_VIRUS_CLASS_SEAM_H_
#define SCAN_VIRUS_CLASS_SEAM_H_

#include <string>

#include "jz_bundle.h"

namespace virus_class_seam {

// Loads the table from the file named by the wide value "config_file_path" of `options`
// and sets its language to "en-us"; true when the load succeeded.
// Until the virus-class table exists: loads nothing and answers false.
inline bool LoadVirusClassTable(IASBundle* /*options*/) { return false; }

// The main name of the class of the detection described by `report` (an engine result or
// a member result) into `main_name`; false when no class is found.
// Until the virus-class table exists: finds no class.
inline bool ClassifyMainName(IASBundle* /*report*/, std::wstring& /*main_name*/) { return false; }

}  // namespace virus_class_seam

#endif  // SCAN_VIRUS_CLASS_SEAM_H_
