// Renders one pass of a module into a WAV file away from the page, with the player page's program.
// Receives {name, bytes}; answers {wav: ArrayBuffer} or {problem: text}.
var pending = [];
var ready = false;
var Module = {
  onRuntimeInitialized: function() {
    ready = true;
    pending.forEach(render);
    pending = [];
  },
};
importScripts('xmplay-web.js');

function render(message) {
  var bytes = new Uint8Array(message.bytes);
  var at = Module._xmplay_web_module_buffer(bytes.length);
  Module.HEAPU8.set(bytes, at);
  var wav = Module._xmplay_web_load() ? Module._xmplay_web_render_wav() : 0;
  if (wav === 0) {
    postMessage({problem: Module.UTF8ToString(Module._xmplay_web_problem())});
    return;
  }
  var copy = Module.HEAPU8.slice(wav, wav + Module._xmplay_web_wav_bytes());
  postMessage({wav: copy.buffer}, [copy.buffer]);
}

onmessage = function(event) {
  if (ready) render(event.data);
  else pending.push(event.data);
};
