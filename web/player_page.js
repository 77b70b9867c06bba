// The player page: opening or dropping a module, the controls, the read-outs and "Save as WAV".
var XmasPlayerPage = {
  name: '',        // of the module loaded
  bytes: null,     // its bytes, for the render worker
  songLength: 0,
  totalMs: -1,
  playing: false,  // a song was started and has not been stopped or ended
  paused: false,

  element: function(id) { return document.getElementById(id); },

  start: function() {
    var self = this;
    this.element('file').addEventListener('change', function(event) {
      if (event.target.files.length > 0) self.open(event.target.files[0]);
    });
    var drop = this.element('drop');
    drop.addEventListener('dragover', function(event) {
      event.preventDefault();
      drop.classList.add('dragging');
    });
    drop.addEventListener('dragleave', function() { drop.classList.remove('dragging'); });
    drop.addEventListener('drop', function(event) {
      event.preventDefault();
      drop.classList.remove('dragging');
      if (event.dataTransfer.files.length > 0) self.open(event.dataTransfer.files[0]);
    });
    this.element('play').addEventListener('click', function() { self.play(); });
    this.element('pause').addEventListener('click', function() { self.pause(); });
    this.element('previous').addEventListener('click', function() { self.jumpBy(-1); });
    this.element('next').addEventListener('click', function() { self.jumpBy(1); });
    this.element('seek').addEventListener('change', function(event) {
      if (self.playing) Module._player_jump_to_order(Number(event.target.value));
    });
    this.element('seek-time').addEventListener('change', function(event) {
      if (self.playing) Module._player_seek_ms(Number(event.target.value));
    });
    this.element('volume').addEventListener('input', function(event) {
      Module._player_set_volume(Number(event.target.value));
    });
    this.element('save').addEventListener('click', function() { self.save(); });
    var update = function() {
      self.showReadouts();
      requestAnimationFrame(update);
    };
    requestAnimationFrame(update);
  },

  showProblem: function(text) { this.element('problem').textContent = text; },

  open: function(file) {
    var self = this;
    file.arrayBuffer().then(function(buffer) { self.load(file.name, new Uint8Array(buffer)); },
                            function() { self.showProblem(file.name + ': cannot read the file'); });
  },

  // Loads the module for its figures; the player starts it when Play is pressed.
  load: function(name, bytes) {
    this.stop();
    var at = Module._xmplay_web_module_buffer(bytes.length);
    Module.HEAPU8.set(bytes, at);
    var loaded = Module._xmplay_web_load() !== 0;
    ['play', 'pause', 'previous', 'next', 'seek', 'seek-time', 'save'].forEach(function(id) {
      this.element(id).disabled = !loaded;
    }, this);
    if (!loaded) {
      this.name = '';
      this.bytes = null;
      this.showProblem(name + ': ' + Module.UTF8ToString(Module._xmplay_web_problem()));
      ['title', 'channels', 'position', 'time'].forEach(function(id) {
        this.element(id).textContent = '–';
      }, this);
      return false;
    }
    this.name = name;
    this.bytes = bytes;
    this.songLength = Module._xmplay_web_song_length();
    this.totalMs = Module._xmplay_web_total_ms();
    this.showProblem('');
    this.element('title').textContent = Module.UTF8ToString(Module._xmplay_web_title()) || '(untitled)';
    this.element('channels').textContent = String(Module._xmplay_web_channels());
    var seek = this.element('seek');
    seek.max = String(this.songLength - 1);
    seek.value = '0';
    // A song without an end is sought within its first ten minutes.
    var seekTime = this.element('seek-time');
    seekTime.max = String(this.totalMs >= 0 ? this.totalMs : 600000);
    seekTime.value = '0';
    // The length is known now: shown at once, not at the next read-out.
    this.showReadouts();
    return true;
  },

  play: function() {
    if (this.playing && this.paused) {
      Module._player_resume();
      this.paused = false;
      return;
    }
    if (this.playing) return;
    if (Module._xmplay_web_play() === 0) {
      this.showProblem(this.name + ': ' + Module.UTF8ToString(Module._xmplay_web_problem()));
      return;
    }
    Module._player_set_volume(Number(this.element('volume').value));
    this.playing = true;
    this.paused = false;
  },

  pause: function() {
    if (!this.playing || this.paused) return;
    Module._player_pause();
    this.paused = true;
  },

  stop: function() {
    Module._player_stop();
    this.playing = false;
    this.paused = false;
  },

  jumpBy: function(step) {
    if (!this.playing) return;
    var order = (Module._player_row_order() >>> 16) + step;
    Module._player_jump_to_order(Math.max(0, Math.min(this.songLength - 1, order)));
  },

  clock: function(ms) {
    var seconds = Math.floor(ms / 1000);
    return Math.floor(seconds / 60) + ':' + String(seconds % 60).padStart(2, '0');
  },

  showReadouts: function() {
    if (this.name === '') return;
    var rowOrder = Module._player_row_order() >>> 0;
    var levels = Module._player_levels() >>> 0;
    // A song that does not loop stops the player by itself at its end.
    if (this.playing && Module._xmplay_web_playing() === 0) this.playing = this.paused = false;
    var order = rowOrder >>> 16, row = rowOrder & 0xFFFF;
    this.element('position').textContent =
        this.playing ? order + ' / ' + (this.songLength - 1) + ', row ' + row : '–';
    var position = this.playing ? Module._xmplay_web_position_ms() : 0;
    this.element('time').textContent =
        this.clock(position) + ' / ' + (this.totalMs >= 0 ? this.clock(this.totalMs) : 'endless');
    this.element('level-left').style.width = ((levels >>> 16) / 327.67) + '%';
    this.element('level-right').style.width = ((levels & 0xFFFF) / 327.67) + '%';
    if (this.playing && document.activeElement !== this.element('seek')) this.element('seek').value = String(order);
    if (this.playing && document.activeElement !== this.element('seek-time'))
      this.element('seek-time').value = String(position);
  },

  // Renders one pass in a worker and offers the file.
  save: function() {
    if (this.bytes === null) return;
    var self = this, name = this.name;
    var button = this.element('save');
    button.disabled = true;
    button.textContent = 'Rendering…';
    var worker = new Worker('player_render_worker.js');
    worker.onmessage = function(event) {
      worker.terminate();
      button.disabled = false;
      button.textContent = 'Save as WAV';
      if (event.data.problem !== undefined) {
        self.showProblem(name + ': ' + event.data.problem);
        return;
      }
      var blob = new Blob([event.data.wav], {type: 'audio/wav'});
      self.lastWav = blob;
      var link = document.createElement('a');
      link.href = URL.createObjectURL(blob);
      link.download = name.replace(/\.(xm|mod)$/i, '') + '.wav';
      document.body.appendChild(link);
      link.click();
      link.remove();
      setTimeout(function() { URL.revokeObjectURL(link.href); }, 60000);
    };
    var copy = this.bytes.slice();
    worker.postMessage({name: name, bytes: copy.buffer}, [copy.buffer]);
  },
};
