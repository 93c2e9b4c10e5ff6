// The page's side of the browser build's platform layer (linked with --js-library). The page
// (index.html) sets the Module hooks these call.
mergeInto(LibraryManager.library, {
  // A store file in /save changed and the change is committed: the page copies /save to IndexedDB soon.
  pocketrace_store_written: function () {
    if (Module['pocketraceStoreWritten']) Module['pocketraceStoreWritten']();
  },
  // 1 when the page could open the browser's persistent storage for /save.
  pocketrace_storage_available: function () {
    return Module['pocketraceStorageOk'] ? 1 : 0;
  },
  // 1 on a device with a touch screen (phones, tablets): the touch build's car offsets apply there.
  pocketrace_touch_device: function () {
    return (typeof navigator !== 'undefined' && navigator.maxTouchPoints > 0) ? 1 : 0;
  },
});
