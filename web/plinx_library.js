// The page's side of the browser backend: the canvas, Web Audio, the kept files and the favicon.
mergeInto(LibraryManager.library, {
  plinx_show_frame: function (rgba, width, height) {
    Module.plinxPage.show(new Uint8ClampedArray(HEAPU8.buffer, rgba, width * height * 4), width, height);
  },

  plinx_audio_running: function () {
    return Module.plinxPage.audioRunning() ? 1 : 0;
  },

  plinx_queue_audio: function (samples, count, rate) {
    Module.plinxPage.queueAudio(HEAP16.subarray(samples >> 1, (samples >> 1) + count), rate);
  },

  plinx_set_icon: function (rgba, width, height) {
    Module.plinxPage.setIcon(new Uint8ClampedArray(HEAPU8.slice(rgba, rgba + width * height * 4)), width, height);
  },

  plinx_game_ended: function () {
    Module.plinxPage.ended();
  },

  plinx_sound_setting: function (muted, volume) {
    Module.plinxPage.soundSetting(muted !== 0, volume);
  },

  plinx_tell: function (line) {
    Module.plinxPage.tell(UTF8ToString(line));
  },

  // The world board (web/board.js), when the page has one.
  plinx_board_take_ticket: function (seed) {
    var board = Module.plinxBoard;
    var taken = board ? board.takeTicket() : null;
    if (taken === null) return 0;
    HEAPU32[seed >> 2] = taken;
    return 1;
  },

  plinx_board_send: function (bytes, size, name) {
    if (Module.plinxBoard) Module.plinxBoard.sendGame(HEAPU8.slice(bytes, bytes + size), UTF8ToString(name));
  },

  plinx_board_last_name: function (name, capacity) {
    stringToUTF8(Module.plinxBoard ? Module.plinxBoard.lastName() : '', name, capacity);
  },

  plinx_board_keep_last_name: function (name) {
    if (Module.plinxBoard) Module.plinxBoard.keepLastName(UTF8ToString(name));
  },

  plinx_board_show: function () {
    if (Module.plinxBoard) Module.plinxBoard.show();
  },

  // 0 while the kept files are being read, 1 when they are in, 2 when the storage cannot be used.
  $plinxStorage: { state: 0, busy: false, again: false, complained: false },

  $plinxStorageComplain__deps: ['$plinxStorage'],
  $plinxStorageComplain: function (error) {
    if (plinxStorage.complained) return;
    plinxStorage.complained = true;
    console.warn('plinx: the browser\'s storage cannot be used (' + (error && error.message || error) +
                 '); high scores last until the page is closed');
  },

  plinx_storage_open__deps: ['$plinxStorage', '$plinxStorageComplain', '$IDBFS'],
  plinx_storage_open: function (folder) {
    var path = UTF8ToString(folder);
    FS.mkdirTree(path);
    if (typeof indexedDB === 'undefined' || !indexedDB) {
      plinxStorageComplain('this browser has no IndexedDB');
      plinxStorage.state = 2;
      return;
    }
    FS.mount(IDBFS, {}, path);
    FS.syncfs(true, function (error) {
      if (error) plinxStorageComplain(error);
      plinxStorage.state = error ? 2 : 1;
    });
  },

  plinx_storage_state__deps: ['$plinxStorage'],
  plinx_storage_state: function () {
    return plinxStorage.state;
  },

  // One write-back at a time; a save during one is written by the next. IndexedDB writes all of a
  // write-back in one transaction, so a closed tab leaves the old table or the new one.
  plinx_storage_persist__deps: ['$plinxStorage', '$plinxStorageComplain'],
  plinx_storage_persist: function () {
    if (plinxStorage.state !== 1) return;
    if (plinxStorage.busy) {
      plinxStorage.again = true;
      return;
    }
    plinxStorage.busy = true;
    var done = function (error) {
      if (error) plinxStorageComplain(error);
      if (plinxStorage.again) {
        plinxStorage.again = false;
        FS.syncfs(false, done);
        return;
      }
      plinxStorage.busy = false;
      Module.plinxPage.filesKept();
    };
    FS.syncfs(false, done);
  },
});
