#pragma once
// Thread tags. The comment of every entry point (a public function, a
// constructor, a callback) starts with one tag that says on which thread it
// may be called; prose after the tag adds conditions. The tags:
//
//   [main]            the host's main thread: the host's non-real-time calls,
//                     the editor and its timer, file and preset work.
//   [audio]           the thread that processes blocks (the host's real-time
//                     thread); no lock, no allocation beyond what the comment
//                     names.
//   [any]             any thread; the object is either not shared or guards
//                     itself (the prose says which).
//   [audio, main]     either of the two; the prose says which thread does what.
//   [main, handshake] the main thread while the audio thread is held off: under
//                     the plug-in object's lock-flag handshake, or while the
//                     object is known not to process.
//
// `grep -rn '// \[audio' Stepcairn Shared` lists everything the audio thread
// may call.
