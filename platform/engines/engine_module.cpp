// Stand-in of the engine module "module.jzscanengbase", made for tests: two engines, each
// created by its class id (jz_scanner.h).
//
//   CLSID_JzLocalEngine, engine id 2: detects the EICAR test string anywhere in a content
//   and the signatures of its signature file. It reads paths, buffers and streams, and the
//   members of ZIP archives; with "JzSetPackageContinue" "1" it reports every infected
//   member, else it stops at the first. "JzControlState" 2 ends a scan between members and
//   between blocks of 1 MiB; the item being scanned then gets no report. It repairs and
//   deletes files named by path (below); the cloud engine handles nothing (Handle answers 0).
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
// Handling (local engine, one item per call; "JzSetHandlleByPath" and "JzSetOnlyRepair" as
// last set on the instance):
//   - Only path contents. The parent directory is opened once and the file through it with
//     O_NOFOLLOW (regular files only, at most 1 GiB); all work goes through these
//     descriptors.
//   - A result item ("JzSetHandlleByPath" not "1") must be the file its scan saw: its size
//     against this engine's own "standin_file_size" note, when its scan made one, and its
//     MD5 and SHA1 against the item's "file_md5"/"file_sha1". A mismatch, or no digests, is
//     refused. A path item ("JzSetHandlleByPath" "1") is scanned on the opened bytes and
//     reported on as a scan would report it (for a ZIP "file_class_sdk" 1 and its members).
//   - Whichever engine detected it: a plain file whose detections are all "cut" patterns
//     (none by another engine, and the bytes left match nothing) is repaired by cutting
//     them out; any other detected file is deleted. A ZIP is rewritten without its
//     infected members, a member detected by "cut" patterns alone repaired in place, clean
//     members keeping their names, order and bytes; an archive left empty is deleted, and
//     so is a detected archive in which no infected member is found or that cannot be read
//     or rewritten in full. "JzSetOnlyRepair" "1" forbids every deletion.
//   - New content is written aside in the directory under a name unique per attempt
//     (".<name>.jzsdk-<pid>-<counter>", the name cut to stay within NAME_MAX;
//     O_CREAT|O_EXCL|O_NOFOLLOW; where permitted the original's owner, then its mode) and
//     fsynced. After "handle_delay_ms", renameat puts it in place only once fstatat
//     (AT_SYMLINK_NOFOLLOW) shows the name still names the verified file; a deletion is an
//     unlinkat after the same check; the directory is then fsynced. A failure removes the
//     aside file and leaves the original untouched.
//   - Handle answers 1 when every detection is cured (and for a clean path item), else 2.
//     Each infected member is told its "substream_handle_ret": 0 cured, -4 deletion
//     forbidden by "JzSetOnlyRepair", -3 the aside file not made or written, 2 any other
//     failure.
//   - Each call writes one journal line, "handle <path> repaired|deleted|refused <reason>".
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
