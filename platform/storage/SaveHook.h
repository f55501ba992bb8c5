#pragma once
// Some platforms keep files in memory until they are copied to lasting storage: the browser keeps the
// data folder in IndexedDB and copies it there on request. The settings store reports each save it
// completed; such a platform installs what copies the files out. The desktop writes straight to disk
// and installs nothing.

namespace nb {

using SaveHook = void (*)();

// Replaces the hook (null: none). Main thread only, like the store.
void setSettingsSavedHook(SaveHook hook);
// Called by the store after a save reached its file.
void settingsSaved();

}  // namespace nb
