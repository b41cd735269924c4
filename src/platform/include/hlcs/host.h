// Host interface of the platform layer: the system root that holds the emulated machine, and host paths in it.
#pragma once

#include <stddef.h>

#include "win/types.h"

// The system root: the folder that holds the emulated machine. It comes from
// HLCS_SYSROOT unless set here; a process that sets it sees it at once.
HLCSAPI BOOL HlcsSetSysRoot(const char* path);
// The root in use, or "" when none is set. The pointer stays valid until the next HlcsSetSysRoot.
HLCSAPI const char* HlcsGetSysRoot(void);
// Creates the folder skeleton of a fresh machine in the root (drive C:, Windows, System32,
// spool and driver folders, registry and spooler stores, a default user profile).
HLCSAPI BOOL HlcsInitSysRoot(void);
// HlcsCheckSysRootLocks - whether the lock files the layer takes in the root (machine.ini's, the registry hives', the
// spooler store's and its jobs', the named objects') are, where there, regular files: FALSE (ERROR_ACCESS_DENIED)
// when one is a folder, a symbolic link or anything else, which no lock is taken through, nor a link followed.
HLCSAPI BOOL HlcsCheckSysRootLocks(void);
// HlcsGetSysRootFailure - why the calling thread's last HlcsInitSysRoot or HlcsCheckSysRootLocks failed (a folder it
// could not make, a font file it could not place, a lock file that is no file) into why (size bytes with the NUL; may
// be NULL); its length, 0 when it did not fail.
HLCSAPI int HlcsGetSysRootFailure(char* why, size_t size);

// HlcsHostToWinPath - the Windows path of an absolute host path inside the root ("<root>/c/x" gives
// "C:\x") into out (chars characters with the NUL); its length, or -1 when the path lies outside the
// root, is not UTF-8, or does not fit.
HLCSAPI int HlcsHostToWinPath(const char* hostPath, WCHAR* out, size_t chars);
// HlcsWinToHostPath - the host path of a Windows path of the machine ("C:\x" gives "<root>/c/x", each existing
// component found without regard to case) into out (size bytes with the NUL); its length, or -1 with the last
// error set when the path cannot be mapped or does not fit (ERROR_INSUFFICIENT_BUFFER).
HLCSAPI int HlcsWinToHostPath(LPCWSTR winPath, char* out, size_t size);

// HlcsOpenDrawingLibraries - opens the drawing libraries (cairo, pixman, FreeType, fontconfig), as a command that
// draws does before it writes anything: TRUE, or FALSE with one line naming the first that cannot be opened and why
// into why (size bytes with the NUL; may be NULL). Drawing without them ends the process with that line.
HLCSAPI BOOL HlcsOpenDrawingLibraries(char* why, size_t size);

// HlcsGetLastLoadFailure - the module file the calling thread last failed to load (LoadLibrary*) since
// HlcsClearLastLoadFailure: the name it was asked for into name (chars characters with the NUL; may be NULL),
// and the error of that load as the answer, 0 when none failed. A host names with it the library behind a call
// that failed inside the driver.
HLCSAPI DWORD HlcsGetLastLoadFailure(WCHAR* name, size_t chars);
HLCSAPI void HlcsClearLastLoadFailure(void);
// HlcsLoadFailedForMemory - whether a host library that the program loader refused (dlopen) with the text why
// (dlerror) was refused for memory it could not have; file, when given, is the library's path, probed to tell a
// segment not mapped for memory from one its file system does not let run.
HLCSAPI BOOL HlcsLoadFailedForMemory(const char* why, const char* file);

// HlcsGetMemoryFailures - a count of the failures the calling thread recorded as out of memory (an allocation, a
// mapping or a library's load refused, whatever the call that met it answered): compared before and after a call
// that failed, it tells whether memory failed inside the call.
HLCSAPI unsigned long long HlcsGetMemoryFailures(void);

// HlcsJournalStores - with on TRUE, from now on the process notes each INI key and each printer-data value its writes
// change, and each whole file a store rewrites (HlcsJournalFileRewrite): what it held before the first of them and
// what the last left. A write that cannot be noted (memory) fails and changes nothing. FALSE ends the journal and
// forgets the notes.
HLCSAPI void HlcsJournalStores(BOOL on);
// HlcsUndoJournaledStores - ends the journal, putting back each noted key, value and file that still holds what this
// process's last write left (one another process changed since keeps its value); a section or an INI file the noted
// writes made goes when it is left empty, a store file they made when it still holds what they left. TRUE, or FALSE
// with the last error when a store could not be put back (the others still are).
HLCSAPI BOOL HlcsUndoJournaledStores(void);
// HLCS_STORE_NOTE_SINK - takes one write's notes (one line of printable ASCII, without its LF) before the write is
// made; FALSE, with the last error set, fails the write, which then changes nothing.
typedef BOOL (*HLCS_STORE_NOTE_SINK)(const char* line, void* context);
// HlcsSetStoreNoteSink - while the journal runs, each write that changes INI keys or printer-data values gives the sink
// what it changes (what each held before it and what it leaves) before it is made, so that a host can keep the notes
// where a process after its end finds them (HlcsPutBackStoreNotes). NULL: none.
HLCSAPI void HlcsSetStoreNoteSink(HLCS_STORE_NOTE_SINK sink, void* context);
// HlcsPutBackStoreNotes - the writes that lines describe (the sink's lines in their order, each ended by an LF; a line
// that is no whole note is passed over) put back latest first, as HlcsUndoJournaledStores puts back: each key and value
// only where it still holds what that write left, and a section or INI file a write made removed when left empty.
// These writes are not noted. TRUE, or FALSE with the last error when a store could not be put back (the others still
// are).
HLCSAPI BOOL HlcsPutBackStoreNotes(const char* lines);
// HlcsJournalFileRewrite - told by a store kept as one file (its path as the store always names it) before it rewrites
// the file whole in place, under an open of the file that shares nothing: the file held was (wasBytes bytes; existed
// FALSE: there was no file) and is to hold is. While the journal runs, its undo then puts back what the file held
// before this process's first rewrite, or removes a file the rewrites made. TRUE when noted or when no journal runs;
// FALSE with the last error (ERROR_NOT_ENOUGH_MEMORY) when it cannot be noted: the store must then not write.
HLCSAPI BOOL HlcsJournalFileRewrite(LPCWSTR path, BOOL existed, const void* was, size_t wasBytes, const void* is,
                                    size_t isBytes);

// HlcsGetResourceFailure - whether the process could not read a resource of a module loaded as a data file as it was
// loaded (the file's table changed in place since, or memory failed): TRUE with the line that says so into line
// (size bytes with the NUL; may be NULL), for the first such resource. What a module then shows lacks that resource:
// a host fails the command that showed it. A user agent stops at its next step with the same line.
HLCSAPI BOOL HlcsGetResourceFailure(char* line, size_t size);

// HlcsProcessEnded - whether the host process of the id has ended: none runs under it, or the one there has exited and
// waits for its parent to collect it. FALSE for this process, an id of 0 or less, and a process that cannot be told
// apart from one that runs. What a process that ended left behind (its files written aside) may be cleared.
HLCSAPI BOOL HlcsProcessEnded(long pid);

// Why a metafile's bytes were refused (HlcsGetMetafileFault).
typedef enum HLCS_METAFILE_FAULT {
  HLCS_METAFILE_OK = 0,   // taken, or refused for another cause (memory)
  HLCS_METAFILE_NOT_ONE,  // they do not begin as an enhanced metafile
  HLCS_METAFILE_DAMAGED,  // an enhanced metafile whose check found a fault
} HLCS_METAFILE_FAULT;
// HlcsGetMetafileFault - why the calling thread's last SetEnhMetaFileBits or GetEnhMetaFileW refused the bytes as no
// enhanced metafile or a damaged one (ERROR_INVALID_DATA), with the cause into why (size bytes with the NUL; may be
// NULL): for a damaged one the record its check stopped at, by its byte counted from base (where the metafile lies
// in the file it came from), its kind where known, and what is wrong there ("record at byte 280: its size (1704)
// reaches past the metafile's end"); for bytes that are no metafile what they lack. HLCS_METAFILE_OK, why empty,
// when that load took its bytes or failed for another cause.
HLCSAPI HLCS_METAFILE_FAULT HlcsGetMetafileFault(unsigned long long base, char* why, size_t size);

// HlcsHoldModules - with hold TRUE, a module file whose last handle is freed stays loaded and attached (its handle is
// gone; a next load takes it up again without mapping or attaching it anew), and so does the table of a data file;
// with FALSE, the hold ends and what only it kept is unloaded (DllMain detach, then unmapped). A host that runs one
// job holds the modules for the job, as a spooler process keeps a driver loaded.
HLCSAPI void HlcsHoldModules(BOOL hold);
