// Where each module's library lies inside the SDK root.
#ifndef PLATFORM_COMMON_MODULE_TABLE_H_
#define PLATFORM_COMMON_MODULE_TABLE_H_

namespace standin {

// The library file of a module id, relative to the SDK root, or null for a null or unknown
// id. Whether the file exists is not looked at.
const char* ModuleLibraryPath(const wchar_t* module_id);

}  // namespace standin

#endif  // PLATFORM_COMMON_MODULE_TABLE_H_
