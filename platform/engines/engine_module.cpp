// Stand-in of the engine module "module.jzscanengbase", made for tests: two engines, each
// created by its class id (jz_scanner.h).
//
//   CLSID_JzLocalEngine, engine id 2: detects the EICAR test string anywhere in a content
//   and the signatures of its signature file. It reads paths, buffers and streams, and the
//   members of ZIP archives; with "JzSetPackageContinue" "1" it reports every infected
//   member, else it stops at the first. "JzControlState" 2 ends a scan between members and
//   between blocks of 1 MiB; the item being scanned then gets no report. It handles the files
//   and ZIP archives of path contents (below); the cloud engine handles nothing (Handle
//   answers 0).
//   CLSID_JzCloudEngine, engine id 1: stands in for the remote service with a verdict file,
//   looked up once per batch by each item's "file_md5"; items without it stay clean.
//
// Attributes of the profile's "private" element (all optional; without the element the
// local engine knows the EICAR string only and the cloud engine no verdict):
//   signatures="<file>"     local engine: the signature file
//   verdicts="<file>"       cloud engine: the verdict file
//   journal="<file>"        where the engine appends what it is told (below)
//   scan_delay_ms="<n>"     each scan call first sleeps n ms (0 to 600000), so that tests can
//                           stop work in flight
//   handle_delay_ms="<n>"   each handling call sleeps n ms (0 to 600000) before its final
//                           check of the file's name, so that tests can swap the name
// A relative file name is taken from the SDK root's "conf/" directory. Unusable settings,
// or a definitions file that cannot be read, is no regular file, is larger than 256 MiB (a
// level-35 line in the log of "module.jzscanengbase" names it) or holds a bad line, fail
// Init.
//
// Definitions files are UTF-8 text; empty lines and lines starting with '#' are skipped,
// and every other line is two words and a name running to the end of the line:
//   signature file:  hex <hexadecimal bytes, 1 to 4096 of them> <virus name>
//                    cut <hexadecimal bytes, as hex> <virus name>: a pattern repair may cut out
//                    md5 <MD5 of a whole content or member, 32 hex digits> <virus name>
//   verdict file:    <MD5, 32 hex digits> <threat_virus: 0 or 1> <virus name>
//
// A detection writes a bundle with "virus_name", "risk_order" 1, "risk_class" 1,
// "scanner_id" (the engine id) and "threat_virus" (0 for the local engine) as the engine's
// result and as the item's merged scan result; a member report adds "is_substream_virus" 1
// and "file_name" and comes before the report of the archive, which carries the first
// infected member's virus name. A clean item gets no report.
//
// Journal lines, each "<local|cloud> <event>[ <detail>]":
//   init | uninit | reload | id <n> | instances <n> | option <key>=<value>
//   property <key>=<value>   ("set" or "null" in the place of an address value)
//   scan <item count> | handle <path> repaired|deleted|refused <reason>
//
// Handling (local engine, one item per call): only path contents. The engine opens the
// parent directory once and the file through it with O_NOFOLLOW (regular files only) and
// works only through these descriptors. A result item ("JzSetHandlleByPath" not "1") is
// checked first: its size against the engine's own "standin_file_size" note, when its scan
// made one, and MD5 and SHA1 against the item's "file_md5"/"file_sha1"; a mismatch, or no
// digests, is refused. A path item ("JzSetHandlleByPath" "1") is scanned on the opened bytes
// and reported on. A file whose detections are all "cut" patterns (none by another engine,
// and the bytes left match nothing) is repaired; any other detected file is deleted, unless
// "JzSetOnlyRepair" is "1". The new content is written aside in the directory (a name unique
// per attempt, O_CREAT|O_EXCL|O_NOFOLLOW, the original's mode and, where permitted, owner),
// fsynced, and renamed over the name only once fstatat shows the name still names the file
// opened; a deletion is an unlinkat after the same check; the directory is then fsynced. A
// failure removes the aside file. A ZIP is rewritten the same way without its infected
// members (a member whose detections are all "cut" patterns repaired in place, clean ones
// keeping names, order and bytes; under "JzSetOnlyRepair" a member only deletion would
// cure is kept), and deleted when nothing is left in it; each infected member's answer goes
// to the item as its "substream_handle_ret". Handle answers 1 when every detection is cured
// (and for a clean path item), else 2.
//
// Installation layout assumed: this file is R/scan/libmodule_jzscanengbase.so under the SDK
// root R named by NRX_SDKROOTPATH.
#include "detector.h"
#include "engine_core.h"
#include "jz_scanner.h"
#include "scanner_engine.h"
#include "standin_factory.h"

namespace {

const engines::EngineKind kLocalEngine{"local", JZ_ENGINE_ID_LOCAL, L"signatures",
                                       &engines::LoadLocalDetector};
const engines::EngineKind kCloudEngine{"cloud", JZ_ENGINE_ID_CLOUD, L"verdicts",
                                       &engines::LoadCloudDetector};

template <const engines::EngineKind& kKind>
void* NewEngine() {
  return static_cast<IJzScanner*>(new engines::ScannerEngine(kKind));
}

const standin::FactoryEntry kObjects[] = {
    {&CLSID_JzLocalEngine, NewEngine<kLocalEngine>},
    {&CLSID_JzCloudEngine, NewEngine<kCloudEngine>},
};

}  // namespace

extern "C" HRESULT CreateNrxObject(const IID* iid, void** out) {
  return standin::CreateFromTable(kObjects, iid, out);
}
