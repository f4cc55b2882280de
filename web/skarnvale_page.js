// The page's side of the web host (src/platform/host/web.cpp): the canvas, keys and mouse,
// the audio stream, the browser's storage and downloads. Also the page's API for its tests and
// tools: window.skarnvale.
(function () {
  'use strict';

  // KeyboardEvent.code to the PC's scan code; [scan, 1] for the grey (extended) keys. The
  // physical key counts, so the reader's keyboard layout does not matter.
  const kScanCodes = {
    Escape: [0x01], Digit1: [0x02], Digit2: [0x03], Digit3: [0x04], Digit4: [0x05],
    Digit5: [0x06], Digit6: [0x07], Digit7: [0x08], Digit8: [0x09], Digit9: [0x0A],
    Digit0: [0x0B], Minus: [0x0C], Equal: [0x0D], Backspace: [0x0E], Tab: [0x0F],
    KeyQ: [0x10], KeyW: [0x11], KeyE: [0x12], KeyR: [0x13], KeyT: [0x14], KeyY: [0x15],
    KeyU: [0x16], KeyI: [0x17], KeyO: [0x18], KeyP: [0x19], BracketLeft: [0x1A],
    BracketRight: [0x1B], Enter: [0x1C], ControlLeft: [0x1D], KeyA: [0x1E], KeyS: [0x1F],
    KeyD: [0x20], KeyF: [0x21], KeyG: [0x22], KeyH: [0x23], KeyJ: [0x24], KeyK: [0x25],
    KeyL: [0x26], Semicolon: [0x27], Quote: [0x28], Backquote: [0x29], ShiftLeft: [0x2A],
    Backslash: [0x2B], KeyZ: [0x2C], KeyX: [0x2D], KeyC: [0x2E], KeyV: [0x2F], KeyB: [0x30],
    KeyN: [0x31], KeyM: [0x32], Comma: [0x33], Period: [0x34], Slash: [0x35],
    ShiftRight: [0x36], NumpadMultiply: [0x37], AltLeft: [0x38], Space: [0x39],
    CapsLock: [0x3A], F1: [0x3B], F2: [0x3C], F3: [0x3D], F4: [0x3E], F5: [0x3F], F6: [0x40],
    F7: [0x41], F8: [0x42], F9: [0x43], F10: [0x44], NumLock: [0x45], ScrollLock: [0x46],
    Numpad7: [0x47], Numpad8: [0x48], Numpad9: [0x49], NumpadSubtract: [0x4A],
    Numpad4: [0x4B], Numpad5: [0x4C], Numpad6: [0x4D], NumpadAdd: [0x4E], Numpad1: [0x4F],
    Numpad2: [0x50], Numpad3: [0x51], Numpad0: [0x52], NumpadDecimal: [0x53],
    IntlBackslash: [0x56], NumpadEnter: [0x1C, 1], ControlRight: [0x1D, 1],
    NumpadDivide: [0x35, 1], PrintScreen: [0x37, 1], AltRight: [0x38, 1], Home: [0x47, 1],
    ArrowUp: [0x48, 1], PageUp: [0x49, 1], ArrowLeft: [0x4B, 1], ArrowRight: [0x4D, 1],
    End: [0x4F, 1], ArrowDown: [0x50, 1], PageDown: [0x51, 1], Insert: [0x52, 1],
    Delete: [0x53, 1],
  };
  const kKey = 1, kMotion = 2, kButton = 3;
  // Pointer motion this soon after the page changed size is the page's, not the reader's.
  const kLayoutSettleMs = 250;
  // The audio stream: the worklet starts playing once it holds this much, and drops the oldest
  // sound beyond the most it keeps (the program never runs that far ahead of the clock).
  const kSampleRate = 48000;
  const kPrebufferSeconds = 0.05;
  const kMostQueuedSeconds = 0.25;

  const page = {
    input: [],          // events waiting for the program, four numbers each
    wake: null,         // ends the program's current sleep
    held: new Map(),    // keys down, by code, to let go when the page loses focus
    canvas: null, context: null, frame: null, frameImage: null,
    lastFrame: null,    // [width, height] of the last frame
    layoutChangedAt: -Infinity,
    audioContext: null, audioNode: null, analyser: null, audioReady: false,
    syncing: false, syncAgain: false,
  };

  const api = {
    state: 'loading',
    framesDrawn: 0,
    firstFrameAt: null,
    frameSize: null,
    downloads: [],
    storageSyncs: 0,
    audioDropouts: 0,   // times the stream ran dry while playing
    audio: { context: null, analyser: null },
    screenText() {
      return Module.UTF8ToString(Module._skarnvale_screen_text()).replace(/\n$/, '');
    },
    screenCells() {
      const cells = Module._skarnvale_screen_cells();
      return HEAPU8.slice(cells, cells + 4000);
    },
    audioLevel() {
      if (!page.analyser || page.audioContext.state !== 'running') return 0;
      const samples = new Float32Array(page.analyser.fftSize);
      page.analyser.getFloatTimeDomainData(samples);
      let sum = 0;
      for (const s of samples) sum += s * s;
      return Math.sqrt(sum / samples.length);
    },
  };
  window.skarnvale = api;

  // ---- Waiting and input ----

  function wakeProgram() {
    if (page.wake) {
      const wake = page.wake;
      page.wake = null;
      wake();
    }
  }

  function queue(kind, a, b, c) {
    page.input.push(kind, a, b, c);
    wakeProgram();
  }

  // A turn for the page without a timer's minimum delay.
  const turns = new MessageChannel();
  let turnWaiting = null;
  turns.port1.onmessage = () => {
    const done = turnWaiting;
    turnWaiting = null;
    if (done) done();
  };

  function sleep(ms) {
    return new Promise((resolve) => {
      if (page.input.length) {
        resolve();
        return;
      }
      if (ms <= 0) {
        turnWaiting = resolve;
        turns.port2.postMessage(0);
        return;
      }
      const timer = setTimeout(() => {
        page.wake = null;
        resolve();
      }, ms);
      page.wake = () => {
        clearTimeout(timer);
        resolve();
      };
    });
  }

  function takeInput(at, most) {
    const count = Math.min(most, page.input.length / 4);
    for (let i = 0; i < count * 4; ++i) HEAP32[at + i] = page.input[i];
    page.input.splice(0, count * 4);
    return count;
  }

  function toggleFullScreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen();
    } else {
      document.documentElement.requestFullscreen().catch(() => {});
    }
  }

  function onKey(event) {
    startAudio();
    const down = event.type === 'keydown';
    if (event.code === 'F11' || (down && event.code === 'Enter' && event.altKey)) {
      event.preventDefault();
      if (down && !event.repeat) toggleFullScreen();
      return;
    }
    // F12 and the browser's own reload stay the browser's.
    if (event.code === 'F12' || (event.ctrlKey && event.code === 'KeyR') || event.metaKey) return;
    if (event.code === 'Pause') {
      event.preventDefault();
      if (down) queue(kKey, 0, 2, 1);
      return;
    }
    const scan = kScanCodes[event.code];
    if (!scan) return;
    event.preventDefault();
    if (down) {
      page.held.set(event.code, scan);
    } else if (!page.held.delete(event.code)) {
      return;  // its press went elsewhere (the page had no focus then)
    }
    queue(kKey, scan[0], scan[1] || 0, down ? 1 : 0);
  }

  function letGoOfKeys() {
    for (const scan of page.held.values()) queue(kKey, scan[0], scan[1] || 0, 0);
    page.held.clear();
  }

  function pointerAt(event) {
    const box = page.canvas.getBoundingClientRect();
    const x = Math.floor(((event.clientX - box.left) / Math.max(1, box.width)) * 640);
    const y = Math.floor(((event.clientY - box.top) / Math.max(1, box.height)) * 200);
    const moved = performance.now() - page.layoutChangedAt >= kLayoutSettleMs ? 1 : 0;
    queue(kMotion, Math.min(639, Math.max(0, x)), Math.min(199, Math.max(0, y)), moved);
  }

  function onButton(event) {
    startAudio();
    const button = [0, 2, 1][event.button];
    if (button === undefined) return;
    event.preventDefault();
    pointerAt(event);
    queue(kButton, button, event.type === 'mousedown' ? 1 : 0, 0);
  }

  // ---- The picture ----

  // The canvas keeps the frame at the largest whole multiple of its pixels that fits the 4:3
  // box (nearest, for sharp pixels); the browser scales that to the box smoothly.
  function present() {
    if (!page.frame) return;
    const [w, h] = page.lastFrame;
    const ratio = window.devicePixelRatio || 1;
    let boxW = window.innerWidth, boxH = Math.floor((boxW * 3) / 4);
    if (boxH > window.innerHeight) {
      boxH = window.innerHeight;
      boxW = Math.floor((boxH * 4) / 3);
    }
    const kx = Math.max(1, Math.floor((boxW * ratio) / w));
    const ky = Math.max(1, Math.floor((boxH * ratio) / h));
    if (page.canvas.width !== w * kx || page.canvas.height !== h * ky) {
      page.canvas.width = w * kx;
      page.canvas.height = h * ky;
    }
    page.canvas.style.width = boxW + 'px';
    page.canvas.style.height = boxH + 'px';
    page.context.imageSmoothingEnabled = false;
    page.context.drawImage(page.frame, 0, 0, w * kx, h * ky);
  }

  function drawFrame(rgba, w, h) {
    if (!page.frame || page.frame.width !== w || page.frame.height !== h) {
      page.frame = document.createElement('canvas');
      page.frame.width = w;
      page.frame.height = h;
      page.frameImage = page.frame.getContext('2d').createImageData(w, h);
    }
    page.frameImage.data.set(HEAPU8.subarray(rgba, rgba + w * h * 4));
    page.frame.getContext('2d').putImageData(page.frameImage, 0, 0);
    page.lastFrame = [w, h];
    present();
    api.framesDrawn++;
    api.frameSize = [w, h];
    if (api.firstFrameAt === null) api.firstFrameAt = performance.now();
  }

  // ---- Sound ----

  // The worklet plays the program's stream as it comes, resampled (nearest) should the
  // browser not run at the stream's rate.
  const kWorklet = `
    class SkarnvaleStream extends AudioWorkletProcessor {
      constructor(options) {
        super();
        const o = options.processorOptions;
        this.step = o.step; this.prebuffer = o.prebuffer; this.most = o.most;
        this.chunks = []; this.at = 0; this.phase = 0; this.queued = 0; this.playing = false;
        this.port.onmessage = (e) => {
          this.chunks.push(e.data);
          this.queued += e.data.length / 2;
          while (this.queued > this.most && this.chunks.length > 1) {
            this.queued -= this.chunks[0].length / 2 - this.at;
            this.chunks.shift();
            this.at = 0;
          }
        };
      }
      process(inputs, outputs) {
        const left = outputs[0][0], right = outputs[0][1] || left;
        if (!this.playing && this.queued >= this.prebuffer) this.playing = true;
        for (let i = 0; i < left.length; ++i) {
          if (!this.playing || !this.chunks.length) {
            if (this.playing) this.port.postMessage('ran dry');
            this.playing = false;
            left[i] = right[i] = 0;
            continue;
          }
          const chunk = this.chunks[0];
          left[i] = chunk[this.at * 2];
          right[i] = chunk[this.at * 2 + 1];
          this.phase += this.step;
          while (this.phase >= 1 && this.chunks.length) {
            this.phase -= 1;
            this.at++;
            this.queued--;
            if (this.at * 2 >= this.chunks[0].length) {
              this.chunks.shift();
              this.at = 0;
            }
          }
        }
        return true;
      }
    }
    registerProcessor('skarnvale-stream', SkarnvaleStream);`;

  // Browsers start sound only after the reader's first click or key. The output runs with
  // the browser's larger buffers ('playback'): the worklet's own 50 ms hide the difference,
  // and the browser's audio threads wake half as often.
  function startAudio() {
    if (page.audioContext) {
      if (page.audioContext.state === 'suspended') page.audioContext.resume();
      return;
    }
    let context;
    try {
      context = new AudioContext({ sampleRate: kSampleRate, latencyHint: 'playback' });
    } catch (e) {
      context = new AudioContext({ latencyHint: 'playback' });
    }
    page.audioContext = api.audio.context = context;
    const url = URL.createObjectURL(new Blob([kWorklet], { type: 'text/javascript' }));
    context.audioWorklet.addModule(url).then(() => {
      URL.revokeObjectURL(url);
      const rate = context.sampleRate;
      page.audioNode = new AudioWorkletNode(context, 'skarnvale-stream', {
        numberOfInputs: 0,
        outputChannelCount: [2],
        processorOptions: {
          step: kSampleRate / rate,
          prebuffer: kPrebufferSeconds * kSampleRate,
          most: kMostQueuedSeconds * kSampleRate,
        },
      });
      page.audioNode.port.onmessage = () => api.audioDropouts++;
      page.analyser = api.audio.analyser = context.createAnalyser();
      page.analyser.fftSize = 2048;
      page.audioNode.connect(page.analyser);
      page.analyser.connect(context.destination);
      page.audioReady = true;
      if (context.state === 'suspended') context.resume();
    });
    hideHint();
  }

  function audioWanted() {
    return page.audioReady && page.audioContext.state === 'running';
  }

  function play(at, frames) {
    if (!audioWanted()) return;
    const samples = new Float32Array(frames * 2);
    for (let i = 0; i < frames * 2; ++i) samples[i] = HEAP16[at + i] / 32768;
    page.audioNode.port.postMessage(samples, [samples.buffer]);
  }

  // ---- Files ----

  // Copies the storage folder to the browser's database, one copy at a time.
  function keepFiles() {
    if (page.syncing) {
      page.syncAgain = true;
      return;
    }
    page.syncing = true;
    FS.syncfs(false, (error) => {
      page.syncing = false;
      if (error) {
        console.warn('skarnvale: the browser did not keep the files:', error);
      } else {
        api.storageSyncs++;
      }
      if (page.syncAgain) {
        page.syncAgain = false;
        keepFiles();
      }
    });
  }

  function offer(name, bytes, size) {
    const blob = new Blob([HEAPU8.slice(bytes, bytes + size)], { type: 'text/plain' });
    const url = URL.createObjectURL(blob);
    const link = document.createElement('a');
    link.href = url;
    link.download = name;
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(url), 60000);
    api.downloads.push({ name, size });
  }

  function ended(code) {
    api.state = 'ended';
    letGoOfKeys();
    const overlay = document.getElementById('overlay');
    if (overlay) overlay.hidden = false;
    if (code !== 0) console.warn('skarnvale: the magazine ended with code ' + code);
  }

  function hideHint() {
    const hint = document.getElementById('hint');
    if (hint) hint.hidden = true;
  }

  // ---- Start ----

  Module.skarnvale_page = { sleep, takeInput, drawFrame, play, keepFiles, offer, ended };
  Module.print = (text) => console.log(text);
  Module.printErr = (text) => console.warn(text);
  Module.preRun = Module.preRun || [];
  Module.preRun.push(() => {
    // The storage folder comes back from the browser's database before the program starts.
    FS.mkdir('/skarnvale');
    FS.mount(IDBFS, {}, '/skarnvale');
    addRunDependency('skarnvale-storage');
    FS.syncfs(true, (error) => {
      if (error) console.warn('skarnvale: no files kept from an earlier visit:', error);
      removeRunDependency('skarnvale-storage');
    });
  });
  Module.onRuntimeInitialized = () => {
    api.state = 'running';
  };

  function connectPage() {
    page.canvas = document.getElementById('screen');
    page.context = page.canvas.getContext('2d', { alpha: false });
    window.addEventListener('keydown', onKey);
    window.addEventListener('keyup', onKey);
    window.addEventListener('blur', letGoOfKeys);
    page.canvas.addEventListener('mousemove', pointerAt);
    page.canvas.addEventListener('mousedown', onButton);
    page.canvas.addEventListener('mouseup', onButton);
    page.canvas.addEventListener('contextmenu', (event) => event.preventDefault());
    window.addEventListener('resize', () => {
      page.layoutChangedAt = performance.now();
      present();
    });
    document.addEventListener('fullscreenchange', () => {
      page.layoutChangedAt = performance.now();
    });
    document.getElementById('fullscreen').addEventListener('click', (event) => {
      event.currentTarget.blur();
      toggleFullScreen();
    });
    document.getElementById('overlay').addEventListener('click', () => location.reload());
  }
  // The script comes after the page's elements; it may start before the page has loaded.
  if (document.getElementById('screen')) {
    connectPage();
  } else {
    window.addEventListener('DOMContentLoaded', connectPage);
  }
})();
