// The page side of the web wave output: an AudioContext at the player's rate and the node that plays
// the blocks pulled from the loop (an AudioWorklet, or a ScriptProcessorNode where worklets are missing).
//
// Included into the compiled program's script (--pre-js). Page settings, read from Module:
//   waveOutWorkletUrl    where wave_out_worklet.js lies (default: beside the page)
//   waveOutScriptProcessor  true: use the ScriptProcessorNode even where worklets exist
//   waveOutRecord        true: keep every block the node receives, for recorded()
var XmasWaveOut = {
  // Blocks sent ahead of the one playing, so that a busy main thread does not starve the node.
  AHEAD: 3,
  context: null,
  node: null,
  channels: 2,
  pullBytes: 4096,
  started: false,
  epoch: 0,        // counts resets; a note about a block of an earlier epoch asks for nothing
  ready: null,     // settles once the node exists
  record: null,    // Int16Arrays as the node received them, when recording
  played: 0,       // blocks the node has finished
  opens: 0,        // devices opened since the page loaded

  open: function(rate, channels, pullBytes) {
    var Context = globalThis.AudioContext || globalThis.webkitAudioContext;
    if (!Context) return false;
    try {
      this.context = new Context({sampleRate: rate});
    } catch (error) {
      return false;
    }
    this.opens++;
    this.channels = channels;
    this.pullBytes = pullBytes;
    this.started = false;
    this.played = 0;
    this.record = Module['waveOutRecord'] ? [] : null;
    var context = this.context;
    // Browsers start audio only after a user gesture; a context made later may still wait for one.
    var resume = function() { if (context.state === 'suspended') context.resume(); };
    resume();
    ['pointerdown', 'keydown', 'click'].forEach(function(type) {
      document.addEventListener(type, resume, {capture: true});
    });
    this.removeGestureListeners = function() {
      ['pointerdown', 'keydown', 'click'].forEach(function(type) {
        document.removeEventListener(type, resume, {capture: true});
      });
    };
    var self = this;
    if (context.audioWorklet && !Module['waveOutScriptProcessor']) {
      var url = Module['waveOutWorkletUrl'] || 'wave_out_worklet.js';
      this.ready = context.audioWorklet.addModule(url).then(function() {
        if (self.context === context) self.makeWorklet();
      }, function() {
        if (self.context === context) self.makeScriptProcessor();
      });
    } else {
      this.makeScriptProcessor();
      this.ready = Promise.resolve();
    }
    return true;
  },

  makeWorklet: function() {
    var self = this;
    this.node = new AudioWorkletNode(this.context, 'xmas-wave-out', {
      numberOfInputs: 0,
      numberOfOutputs: 1,
      outputChannelCount: [2],
      processorOptions: {channels: this.channels, record: this.record !== null},
    });
    this.node.port.onmessage = function(event) {
      if (event.data.played === undefined) return;
      self.played++;
      if (event.data.played !== self.epoch || !self.started) return;
      _xmas_wave_out_played();  // may close the device
      if (self.started) self.sendBlock();
    };
    this.node.connect(this.context.destination);
    if (this.started) this.prime();
  },

  makeScriptProcessor: function() {
    var self = this;
    var frames = this.pullBytes / (2 * this.channels);
    this.node = this.context.createScriptProcessor(frames, 0, 2);
    var sounding = -1;  // the epoch of the block the last callback played, -1 for none
    this.node.onaudioprocess = function(event) {
      var left = event.outputBuffer.getChannelData(0), right = event.outputBuffer.getChannelData(1);
      if (sounding === self.epoch && self.started) _xmas_wave_out_played();  // may close the device
      sounding = -1;
      var block = self.started ? self.pull() : null;
      if (block === null) {
        left.fill(0);
        right.fill(0);
        return;
      }
      if (self.record !== null) self.record.push(block);
      var step = self.channels;
      for (var i = 0, at = 0; i < left.length; ++i, at += step) {
        left[i] = block[at] / 32768;
        right[i] = block[at + step - 1] / 32768;
      }
      sounding = self.epoch;
      self.played++;
    };
    this.node.connect(this.context.destination);
  },

  // The next block of the loop as the device takes it, or null when the device has gone.
  pull: function() {
    var at = _xmas_wave_out_pull();
    if (at === 0 || this.context === null) return null;
    return new Int16Array(HEAPU8.slice(at, at + this.pullBytes).buffer);
  },

  sendBlock: function() {
    var block = this.pull();
    if (block !== null && this.node !== null && this.node.port)
      this.node.port.postMessage({block: block, epoch: this.epoch}, [block.buffer]);
  },

  prime: function() {
    for (var i = 0; i < this.AHEAD && this.started; ++i) this.sendBlock();
  },

  setPaused: function(paused) {
    if (this.context === null) return;
    if (paused) {
      // A reset: what the node still holds is dropped at once.
      this.started = false;
      this.epoch++;
      if (this.node !== null && this.node.port) this.node.port.postMessage({clear: true});
      return;
    }
    this.started = true;
    if (this.node !== null && this.node.port) this.prime();
  },

  close: function() {
    if (this.context === null) return;
    this.started = false;
    this.epoch++;
    if (this.node !== null) this.node.disconnect();
    this.context.close();
    this.removeGestureListeners();
    this.context = null;
    this.node = null;
  },

  // A promise of every sample the node received since the device opened, as one Int16Array
  // (recording only; empty once the device has closed).
  recorded: function() {
    var self = this;
    if (this.node !== null && this.node.port) {
      return new Promise(function(resolve) {
        var port = self.node.port, previous = port.onmessage;
        port.onmessage = function(event) {
          if (event.data.recorded === undefined) return previous(event);
          port.onmessage = previous;
          resolve(event.data.recorded);
        };
        port.postMessage({sendRecord: true});
      });
    }
    var blocks = this.record || [];
    var all = new Int16Array(blocks.length * (this.pullBytes / 2));
    blocks.forEach(function(block, i) { all.set(block, i * block.length); });
    return Promise.resolve(all);
  },
};
