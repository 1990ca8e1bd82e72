// The keys of the property bags that travel on scan items, between the pipeline and the
// engine plug-ins. Each comment gives the value's type and the default a reader uses.
#ifndef JZ_ITEM_KEYS_H_
#define JZ_ITEM_KEYS_H_

namespace item_keys {

// Basic information of an item.
inline constexpr char kFilePath[] = "file_path";                       // wide; "Mem" for a buffer
inline constexpr char kFileClassSdk[] = "file_class_sdk";              // int32, 0; 1 for an archive
inline constexpr char kFileType[] = "file_type";                       // int32, -1 unknown
inline constexpr char kFileMd5[] = "file_md5";                         // wide, hexadecimal
inline constexpr char kFileSha1[] = "file_sha1";                       // wide, hexadecimal
inline constexpr char kSdkBasicPid[] = "sdk_basic_pid";                // int64, -1
inline constexpr char kSdkIsProcessStream[] = "sdk_is_processstream";  // int32, 0
inline constexpr char kSdkBasicModuleName[] = "sdk_basic_modulename";  // wide
inline constexpr char kScanProcessMem[] = "scan_processmem";           // int32
inline constexpr char kProcessMemModule[] = "processmem_module";       // int32

// Basic information (the process image path) and engine results (a container member's
// name, the key of the member map).
inline constexpr char kFileName[] = "file_name";  // wide

// Engine results: the merged verdict and each engine's own.
inline constexpr char kVirusName[] = "virus_name";                 // wide
inline constexpr char kRiskOrder[] = "risk_order";                 // int32, 0; detected when not 0
inline constexpr char kRiskClass[] = "risk_class";                 // int32, 0
inline constexpr char kScannerId[] = "scanner_id";                 // int32, 0
inline constexpr char kThreatVirus[] = "threat_virus";             // int32, 0
inline constexpr char kIsPackWithPass[] = "is_pack_with_pass";     // int32, 0
inline constexpr char kPackLevels[] = "pack_levels";               // int32, 0
inline constexpr char kIsSubstreamVirus[] = "is_substream_virus";  // int32, 0; a member's report

// Member results: the engine's answer to handling the member.
inline constexpr char kSubstreamHandleRet[] = "substream_handle_ret";  // int32, 1

}  // namespace item_keys

#endif  // JZ_ITEM_KEYS_H_
