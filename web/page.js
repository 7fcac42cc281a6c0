// The page around the game: checks the browser, lays out the picture (and the world board's tables, when
// board.js finds a board), shows frames, plays sound, runs full screen, the sound button and the touch
// controls, keeps the game for offline play, then starts the game's module (plinx.js).
'use strict';

(function () {
  var FRAME_WIDTH = 640, FRAME_HEIGHT = 480;
  var KEYS_LINE_HEIGHT = 24;
  var KEY_ESCAPE = 27;
  var screen = document.getElementById('screen');
  var message = document.getElementById('message');
  var pad = document.getElementById('pad');
  var typing = document.getElementById('typing');

  function say(text) {
    message.textContent = text;
    message.style.display = text ? 'block' : 'none';
  }

  // The smallest module with a SIMD instruction: the game is built for WebAssembly with SIMD.
  var SIMD_PROBE = new Uint8Array([0, 97, 115, 109, 1, 0, 0, 0, 1, 5, 1, 96, 0, 1, 123, 3, 2, 1, 0, 10, 10, 1, 8, 0,
                                   65, 0, 253, 15, 253, 98, 11]);
  function browserLacks() {
    if (typeof WebAssembly !== 'object' || typeof WebAssembly.instantiate !== 'function') return 'WebAssembly';
    try {
      if (!WebAssembly.validate(SIMD_PROBE)) return 'WebAssembly SIMD';
    } catch (error) {
      return 'WebAssembly SIMD';
    }
    return null;
  }

  // ---- the picture: letterboxed 4:3, nearest to a whole multiple, then smoothly to the exact size ----
  var hasTouch = ('ontouchstart' in window) || navigator.maxTouchPoints > 0;
  var frameCanvas = document.createElement('canvas');
  frameCanvas.width = FRAME_WIDTH;
  frameCanvas.height = FRAME_HEIGHT;
  var frameContext = frameCanvas.getContext('2d');
  var screenContext = screen.getContext('2d');
  var multiple = 1;

  function placePad(area) {
    if (!hasTouch) return;
    pad.style.display = 'block';
    // Four columns of buttons and a gap must fit across, three rows and a half down.
    var size = Math.max(36, Math.min(area.padWidth / 5, area.padHeight / 3.5, 90));
    var buttons = {
      'pad-up': [1, 0], 'pad-left': [0, 1], 'pad-right': [2, 1], 'pad-down': [1, 2],
    };
    Object.keys(buttons).forEach(function (id) {
      var b = document.getElementById(id);
      b.style.width = b.style.height = size + 'px';
      b.style.left = (buttons[id][0] * size) + 'px';
      b.style.top = (buttons[id][1] * size) + 'px';
    });
    var extras = ['pad-control', 'pad-escape', 'pad-typing'];
    extras.forEach(function (id, i) {
      var b = document.getElementById(id);
      b.style.width = (size * 1.4) + 'px';
      b.style.height = (i === 0 ? size * 1.6 : size * 0.7) + 'px';
      b.style.left = (size * 3.3) + 'px';
      b.style.top = (i === 0 ? 0 : i === 1 ? size * 1.75 : size * 2.55) + 'px';
    });
    var width = size * 4.8, height = size * 3.3;
    pad.style.width = width + 'px';
    pad.style.height = height + 'px';
    pad.style.left = (area.padLeft + (area.padWidth - width) / 2) + 'px';
    pad.style.top = (area.padTop + (area.padHeight - height) / 2) + 'px';
  }

  // ---- the world board's tables (board.js): beside the game in landscape, under it in portrait ----
  var boardPanel = document.getElementById('board');
  var boardButton = document.getElementById('board-button');
  var BOARD_BELOW = 0.4, BOARD_BESIDE = 0.3, BOARD_WIDEST = 380, BOARD_NARROWEST = 250;
  // Places the panel when it shows and gives back the room left for the picture and the pad.
  function placeBoard(width, height) {
    if (boardPanel.hidden) return { width: width, height: height };
    if (width > height) {
      var side = Math.round(Math.min(BOARD_WIDEST, Math.max(BOARD_NARROWEST, width * BOARD_BESIDE)));
      Object.assign(boardPanel.style, { left: (width - side) + 'px', top: '0px', width: side + 'px', height: height + 'px' });
      return { width: width - side, height: height };
    }
    var below = Math.round(height * BOARD_BELOW);
    Object.assign(boardPanel.style, { left: '0px', top: (height - below) + 'px', width: width + 'px', height: below + 'px' });
    return { width: width, height: height - below };
  }
  function showBoard(visible) {
    boardButton.hidden = false;
    boardPanel.hidden = !visible;
    boardButton.setAttribute('aria-pressed', visible ? 'true' : 'false');
    layOut();
  }
  boardButton.addEventListener('click', function (event) {
    event.currentTarget.blur();
    showBoard(boardPanel.hidden);
  });

  function layOut() {
    var room = placeBoard(window.innerWidth, window.innerHeight - KEYS_LINE_HEIGHT);
    var width = room.width, height = room.height;
    var pictureArea = { left: 0, top: 0, width: width, height: height };
    var landscape = width > height;
    if (hasTouch) {
      // The controls sit beside the picture in landscape and under it in portrait, never over it.
      if (landscape) {
        var side = Math.max(width - height * 4 / 3, width * 0.3);
        pictureArea = { left: 0, top: 0, width: width - side, height: height };
        placePad({ padLeft: width - side, padTop: 0, padWidth: side, padHeight: height });
      } else {
        var below = Math.max(height - width * 3 / 4, height * 0.35);
        pictureArea = { left: 0, top: 0, width: width, height: height - below };
        placePad({ padLeft: 0, padTop: height - below, padWidth: width, padHeight: below });
      }
    }
    var scale = Math.min(pictureArea.width / FRAME_WIDTH, pictureArea.height / FRAME_HEIGHT);
    var cssWidth = Math.max(1, Math.floor(FRAME_WIDTH * scale)), cssHeight = Math.max(1, Math.floor(FRAME_HEIGHT * scale));
    screen.style.width = cssWidth + 'px';
    screen.style.height = cssHeight + 'px';
    screen.style.left = (pictureArea.left + Math.floor((pictureArea.width - cssWidth) / 2)) + 'px';
    screen.style.top = (pictureArea.top + Math.floor((pictureArea.height - cssHeight) / 2)) + 'px';
    var devicePixels = cssWidth * (window.devicePixelRatio || 1);
    multiple = Math.max(1, Math.ceil(devicePixels / FRAME_WIDTH - 1e-6));
    var whole = Math.abs(devicePixels - multiple * FRAME_WIDTH) < 0.5;
    screen.width = FRAME_WIDTH * multiple;
    screen.height = FRAME_HEIGHT * multiple;
    screen.style.imageRendering = whole ? 'pixelated' : 'auto';
    screenContext.imageSmoothingEnabled = false;
    if (lastFrame) screenContext.drawImage(frameCanvas, 0, 0, screen.width, screen.height);
  }
  var lastFrame = false;
  window.addEventListener('resize', layOut);

  function paint(image) {
    if (multiple === 1) {
      screenContext.putImageData(image, 0, 0);
    } else {
      frameContext.putImageData(image, 0, 0);
      screenContext.drawImage(frameCanvas, 0, 0, screen.width, screen.height);
    }
  }

  // A black picture painted the way the frames are, at each of the browser's frames while the game still
  // loads: the browser's first few commits of a canvas take 15 to 35 ms each, and they fall here rather
  // than in the intro's first frames.
  var black = null, gameFailed = false;
  function paintBlackUntilTheGameShows() {
    if (lastFrame || gameFailed) return;
    if (!black) {
      black = new ImageData(FRAME_WIDTH, FRAME_HEIGHT);
      for (var alpha = 3; alpha < black.data.length; alpha += 4) black.data[alpha] = 255;
    }
    paint(black);
    requestAnimationFrame(paintBlackUntilTheGameShows);
  }

  function show(rgba, width, height) {
    paint(new ImageData(rgba, width, height));
    if (!lastFrame) {
      lastFrame = true;
      Module.firstFrameAt = performance.now();
      say('');
      setTimeout(keepForOffline, KEEP_OFFLINE_AFTER_MS);
    }
    Module.framesShown = (Module.framesShown || 0) + 1;
    if (Module.flipTimes) Module.flipTimes.push(performance.now());
  }

  // ---- offline: the service worker keeps the whole build once the game runs (secure pages only) ----
  // Starting the worker and its copying of the build would take the browser's time from the intro's first
  // frames: it waits until they are past.
  var KEEP_OFFLINE_AFTER_MS = 3000;
  function keepForOffline() {
    if (!('serviceWorker' in navigator)) return;
    navigator.serviceWorker.register('sw.js').catch(function (error) {
      console.warn('plinx: the game cannot be kept for playing offline (' + error.message + ')');
    });
  }

  // ---- sound: Web Audio, allowed from the player's first key or tap ----
  // Each frame's sound is queued right after the last. At least AUDIO_LEAD seconds are queued ahead of what
  // plays, to ride over a late frame, and at most AUDIO_MOST_AHEAD: where the sound card's clock runs
  // slower than the page's, the queue grows a little with every frame, and sounds would come later and
  // later after their events. Past the bound, samples are left out of the frame's sound.
  var audio = null, audioNext = 0;
  var AUDIO_LEAD = 0.04, AUDIO_MOST_AHEAD = 0.1;
  var CROSSFADE_SAMPLES = 128;
  function startAudio() {
    var Context = window.AudioContext || window.webkitAudioContext;
    if (!Context) return;
    if (!audio) {
      try {
        audio = new Context({ sampleRate: 44100 });
      } catch (error) {
        audio = new Context();
      }
    }
    if (audio.state === 'suspended') audio.resume();
  }
  function audioRunning() { return audio !== null && audio.state === 'running'; }
  // How many of a frame's samples, to be played from `at`, to leave out: once the queue would end past
  // the bound, enough to bring it back to AUDIO_LEAD and this frame, but never the last CROSSFADE_SAMPLES.
  function samplesOverTheBound(at, count, rate) {
    var ahead = at + count / rate - audio.currentTime;
    if (ahead <= AUDIO_MOST_AHEAD) return 0;
    return Math.min(Math.ceil((ahead - AUDIO_LEAD - count / rate) * rate), count - CROSSFADE_SAMPLES);
  }
  // The samples with `cut` of them left out after the first: the sound fades from its first samples into
  // those after the gap, so that it runs on from the last frame's and into the next one's without a step
  // (a click).
  function toChannel(samples, cut, channel) {
    for (var i = 0; i < channel.length; ++i) {
      var sample = samples[i + cut];
      if (cut > 0 && i < CROSSFADE_SAMPLES) {
        var weight = (i + 0.5) / CROSSFADE_SAMPLES;
        sample = samples[i] * (1 - weight) + sample * weight;
      }
      channel[i] = sample / 32768;
    }
  }
  function queueAudio(samples, rate) {
    var peak = 0;
    for (var i = 0; i < samples.length; ++i) peak = Math.max(peak, Math.abs(samples[i]));
    Module.audioPeak = Math.max(Module.audioPeak || 0, peak);
    var at = Math.max(audioNext, audio.currentTime + AUDIO_LEAD);
    var cut = samplesOverTheBound(at, samples.length, rate);
    var buffer = audio.createBuffer(1, samples.length - cut, rate);
    toChannel(samples, cut, buffer.getChannelData(0));
    var source = audio.createBufferSource();
    source.buffer = buffer;
    source.connect(audio.destination);
    source.start(at);
    audioNext = at + buffer.length / rate;
    Module.audioChunks = (Module.audioChunks || 0) + 1;
  }
  ['keydown', 'pointerdown', 'touchend'].forEach(function (type) {
    window.addEventListener(type, startAudio, true);
  });

  // ---- full screen: F11, Alt+Enter or the button ----
  function toggleFullscreen() {
    var element = document.documentElement;
    if (document.fullscreenElement || document.webkitFullscreenElement) {
      (document.exitFullscreen || document.webkitExitFullscreen).call(document);
    } else if (element.requestFullscreen || element.webkitRequestFullscreen) {
      var request = (element.requestFullscreen || element.webkitRequestFullscreen).call(element);
      if (request && request.catch) request.catch(function () {});
    }
  }
  window.addEventListener('keydown', function (event) {
    if (event.key === 'F11' || (event.key === 'Enter' && event.altKey)) {
      event.preventDefault();
      event.stopImmediatePropagation();
      if (!event.repeat) toggleFullscreen();
    }
  }, true);
  document.getElementById('fullscreen').addEventListener('click', function (event) {
    event.currentTarget.blur();
    toggleFullscreen();
  });

  // ---- the sound button: the game keeps the setting, and says what it is ----
  var soundButton = document.getElementById('sound');
  soundButton.addEventListener('click', function (event) {
    event.currentTarget.blur();
    if (Module._plinx_toggle_mute) Module._plinx_toggle_mute();
  });
  function soundSetting(muted, volume) {
    soundButton.textContent = muted ? 'Sound off' : 'Sound on';
    soundButton.setAttribute('aria-pressed', muted ? 'true' : 'false');
    Module.sound = { muted: muted, volume: volume };
  }

  // ---- touch: the pad's buttons are keys that can be held together; the hidden field types ----
  function touchKey(key, down) {
    if (Module._plinx_touch_key) Module._plinx_touch_key(key, down ? 1 : 0);
  }
  Array.prototype.forEach.call(pad.querySelectorAll('button[data-key]'), function (button) {
    var key = Number(button.getAttribute('data-key'));
    var pointers = new Set();
    function press(event) {
      event.preventDefault();
      if (pointers.size === 0) touchKey(key, true);
      pointers.add(event.pointerId);
      button.classList.add('held');
      if (button.releasePointerCapture) button.releasePointerCapture(event.pointerId);
    }
    function release(event) {
      if (!pointers.delete(event.pointerId)) return;
      if (pointers.size === 0) {
        touchKey(key, false);
        button.classList.remove('held');
      }
    }
    button.addEventListener('pointerdown', press);
    ['pointerup', 'pointercancel', 'pointerleave'].forEach(function (type) { button.addEventListener(type, release); });
    button.addEventListener('contextmenu', function (event) { event.preventDefault(); });
  });
  // Tapping the picture or the keyboard button brings up the device's keyboard, for typing a name.
  function bringUpKeyboard(event) {
    if (!hasTouch) return;
    event.preventDefault();
    typing.focus();
  }
  document.getElementById('pad-typing').addEventListener('pointerdown', bringUpKeyboard);
  screen.addEventListener('pointerup', bringUpKeyboard);
  typing.addEventListener('beforeinput', function (event) {
    var control = { deleteContentBackward: 8, insertLineBreak: 13, insertParagraph: 13 }[event.inputType];
    if (!control) return;
    event.preventDefault();
    Module._plinx_type_char(control);
  });
  typing.addEventListener('input', function () {
    var text = typing.value;
    typing.value = '';
    for (var character of text) Module._plinx_type_char(character.codePointAt(0));
  });

  // ---- a recorded game dropped on the page, or one of the world board's, is watched from the title ----
  var KEY_WATCH = 82;
  var tellTimer = 0;
  function tell(line) {
    say(line);
    clearTimeout(tellTimer);
    tellTimer = setTimeout(function () { say(''); }, 6000);
  }
  window.addEventListener('dragover', function (event) { event.preventDefault(); });
  // The title's watch key plays it: the page presses the key for the player.
  function watchReplay(bytes) {
    if (!Module._plinx_drop_replay) return;
    var at = Module._malloc(bytes.length || 1);
    Module.HEAPU8.set(bytes, at);
    Module._plinx_drop_replay(at, bytes.length);
    Module._free(at);
    touchKey(KEY_WATCH, true);
    touchKey(KEY_WATCH, false);
  }
  window.addEventListener('drop', function (event) {
    event.preventDefault();
    var file = event.dataTransfer && event.dataTransfer.files[0];
    if (!file) return;
    file.arrayBuffer().then(function (buffer) { watchReplay(new Uint8Array(buffer)); });
  });

  // ---- start-up ----
  function ended() {
    say('Plinx has ended. Reload the page to play again.');
    screen.style.visibility = 'hidden';
  }

  var lacking = browserLacks();
  if (lacking) {
    say('Plinx cannot run here: this browser has no ' + lacking + '. A current Chrome, Edge, Firefox or Safari plays it.');
    return;
  }

  window.Module = {
    plinxPage: {
      show: show, audioRunning: audioRunning, queueAudio: queueAudio, ended: ended, soundSetting: soundSetting,
      tell: tell, watchReplay: watchReplay, showBoard: showBoard,
      setIcon: function (rgba, width, height) {
        var icon = document.createElement('canvas');
        icon.width = width;
        icon.height = height;
        icon.getContext('2d').putImageData(new ImageData(rgba, width, height), 0, 0);
        // Encoded away from the game's frames.
        icon.toBlob(function (png) {
          if (!png) return;
          var link = document.createElement('link');
          link.rel = 'icon';
          link.href = URL.createObjectURL(png);
          document.head.appendChild(link);
        }, 'image/png');
      },
      filesKept: function () { Module.filesKeptCount = (Module.filesKeptCount || 0) + 1; },
    },
    flipTimes: /[?&]measure\b/.test(location.search) ? [] : null,
    onAbort: function (what) {
      gameFailed = true;
      say('Plinx stopped: ' + what);
    },
  };
  layOut();
  var script = document.createElement('script');
  script.src = 'plinx.js';
  script.onerror = function () {
    gameFailed = true;
    say('Plinx could not be loaded (plinx.js is missing).');
  };
  document.body.appendChild(script);
  paintBlackUntilTheGameShows();  // once the game's files are asked for
})();
