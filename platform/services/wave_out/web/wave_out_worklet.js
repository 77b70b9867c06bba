// The audio node of the web wave output: plays the 16-bit blocks it is sent, in order, and reports
// each block it finishes so that the page sends the next. Nothing queued plays as silence.
class XmasWaveOutProcessor extends AudioWorkletProcessor {
  constructor(options) {
    super();
    this.channels = options.processorOptions.channels;
    this.blocks = [];  // {samples, epoch}
    this.offset = 0;   // next sample of blocks[0]
    this.record = options.processorOptions.record ? [] : null;
    this.port.onmessage = (event) => {
      const message = event.data;
      if (message.block !== undefined) {
        this.blocks.push({samples: message.block, epoch: message.epoch});
        if (this.record !== null) this.record.push(message.block);
      } else if (message.clear) {
        this.blocks = [];
        this.offset = 0;
      } else if (message.sendRecord) {
        const blocks = this.record || [];
        const length = blocks.reduce((sum, block) => sum + block.length, 0);
        const all = new Int16Array(length);
        let at = 0;
        for (const block of blocks) {
          all.set(block, at);
          at += block.length;
        }
        this.port.postMessage({recorded: all}, [all.buffer]);
      }
    };
  }

  process(inputs, outputs) {
    const left = outputs[0][0], right = outputs[0][1];
    const step = this.channels;
    let i = 0;
    while (i < left.length && this.blocks.length > 0) {
      const block = this.blocks[0];
      const samples = block.samples;
      for (; i < left.length && this.offset < samples.length; ++i, this.offset += step) {
        left[i] = samples[this.offset] / 32768;
        right[i] = samples[this.offset + step - 1] / 32768;
      }
      if (this.offset >= samples.length) {
        this.blocks.shift();
        this.offset = 0;
        this.port.postMessage({played: block.epoch});
      }
    }
    for (; i < left.length; ++i) left[i] = right[i] = 0;
    return true;
  }
}

registerProcessor('xmas-wave-out', XmasWaveOutProcessor);
