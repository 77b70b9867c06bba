// The page side of the web display back end: the canvas, the question as an HTML dialog, Escape,
// full screen and the pace of animation frames.
//
// Included into the compiled program's script (--pre-js). The page gives Module.canvas (else the
// first canvas of the page is used) and may set Module.displaySeed (a whole number) to fix the random
// start of the scene. When the display closes, the page receives the event 'xmas-display-closed'.
var XmasDisplay = {
  canvas: null,
  context: null,
  image: null,          // the ImageData over the frame in the program's memory
  fullscreen: false,
  escapeDown: false,
  escapeLatch: false,   // pressed since the previous query
  presented: 0,         // frames shown on the canvas since the display opened
  listening: false,

  init: function() {
    this.canvas = Module['canvas'] || document.querySelector('canvas');
    if (!this.canvas || !this.canvas.getContext) return false;
    if (!this.listening) {
      var self = this;
      this.onKeyDown = function(event) {
        if (event.key !== 'Escape') return;
        self.escapeDown = true;
        self.escapeLatch = true;
      };
      this.onKeyUp = function(event) { if (event.key === 'Escape') self.escapeDown = false; };
      // Leaving full screen (the browser's own Escape) ends the demo as Escape does.
      this.onFullscreenChange = function() {
        if (self.fullscreen && !document.fullscreenElement) self.escapeLatch = true;
      };
      document.addEventListener('keydown', this.onKeyDown);
      document.addEventListener('keyup', this.onKeyUp);
      document.addEventListener('fullscreenchange', this.onFullscreenChange);
      this.listening = true;
    }
    return true;
  },

  seed: function() {
    var seed = Module['displaySeed'];
    return typeof seed === 'number' && seed >= 0 ? seed : -1;
  },

  // The question with its three buttons; resolves to IDYES 6, IDNO 7 or IDCANCEL 2 (Escape too).
  // Yes asks for full screen while the click still counts as the user's gesture.
  ask: function(title, text) {
    var self = this;
    return new Promise(function(resolve) {
      var dialog = document.createElement('dialog');
      dialog.className = 'xmas-question';
      var heading = document.createElement('h1');
      heading.textContent = title;
      var message = document.createElement('p');
      message.textContent = text;
      var buttons = document.createElement('div');
      var answer = function(value) {
        dialog.close();
        dialog.remove();
        resolve(value);
      };
      [['Yes', 6], ['No', 7], ['Cancel', 2]].forEach(function(entry) {
        var button = document.createElement('button');
        button.textContent = entry[0];
        button.value = String(entry[1]);
        button.addEventListener('click', function() {
          if (entry[1] === 6) self.requestFullscreen();
          answer(entry[1]);
        });
        buttons.appendChild(button);
      });
      dialog.addEventListener('cancel', function(event) {
        event.preventDefault();
        answer(2);
      });
      dialog.append(heading, message, buttons);
      document.body.appendChild(dialog);
      dialog.showModal();
      buttons.firstChild.focus();
    });
  },

  requestFullscreen: function() {
    this.canvas.hidden = false;
    this.canvas.classList.add('xmas-fullscreen');
    if (this.canvas.requestFullscreen) this.canvas.requestFullscreen().catch(function() {});
  },

  open: function(width, height, title, fullscreen) {
    document.title = title;
    this.canvas.width = width;
    this.canvas.height = height;
    this.context = this.canvas.getContext('2d', {alpha: false});
    if (!this.context) return false;
    this.image = null;
    this.fullscreen = fullscreen;
    this.presented = 0;
    this.escapeLatch = false;
    this.canvas.hidden = false;
    if (!fullscreen) this.canvas.classList.remove('xmas-fullscreen');
    return true;
  },

  // rgba: the frame's bytes in the program's memory, which go to the canvas from there without a copy
  // of their own. The ImageData over them is made again only when the memory has grown (a new
  // buffer) or the frame lies elsewhere.
  present: function(rgba, width, height) {
    if (!this.context || this.canvas.width !== width || this.canvas.height !== height) return;
    var image = this.image;
    if (image === null || image.data.buffer !== rgba.buffer || image.data.byteOffset !== rgba.byteOffset) {
      image = this.image = new ImageData(new Uint8ClampedArray(rgba.buffer, rgba.byteOffset, rgba.length),
                                         width, height);
    }
    this.context.putImageData(image, 0, 0);
    this.presented++;
  },

  // Resolves at the browser's next animation frame (soon after when the page is hidden and the
  // browser holds animation frames back).
  nextFrame: function() {
    return new Promise(function(resolve) {
      var done = false;
      var finish = function() {
        if (!done) {
          done = true;
          resolve();
        }
      };
      requestAnimationFrame(finish);
      if (document.hidden) setTimeout(finish, 100);
    });
  },

  takeEscapePress: function() {
    var pressed = this.escapeLatch;
    this.escapeLatch = false;
    return pressed;
  },

  close: function() {
    if (this.fullscreen && document.fullscreenElement === this.canvas && document.exitFullscreen)
      document.exitFullscreen().catch(function() {});
    this.fullscreen = false;
    this.context = null;
    this.image = null;
    if (this.canvas) {
      this.canvas.hidden = true;
      this.canvas.classList.remove('xmas-fullscreen');
    }
  },

  shutdown: function() {
    this.close();
    if (this.listening) {
      document.removeEventListener('keydown', this.onKeyDown);
      document.removeEventListener('keyup', this.onKeyUp);
      document.removeEventListener('fullscreenchange', this.onFullscreenChange);
      this.listening = false;
    }
    this.escapeDown = this.escapeLatch = false;
    document.dispatchEvent(new Event('xmas-display-closed'));
  },
};
