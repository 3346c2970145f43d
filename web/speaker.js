'use strict';
// The speaker: the show's tone generator on the page's audio clock. The show hands over its
// timeline of generator changes (from cycle `at` on, a square wave of 1193180 / divisor Hz, or
// silence), each replacing whatever was scheduled from `at` on. Every change becomes a scheduled
// value of one square-wave oscillator (its frequency) and of the gate behind it (on or off), at
// the audio time of its cycle; cancelling the scheduled values from that time on is exactly the
// replacement. Nothing is started by timers: the audio clock plays the schedule.
var VeldorinSpeaker = (function () {
  const GENERATOR_CLOCK_HZ = 1193180;
  // How far behind the show's time base the sound plays: room for the show to hand a change over
  // a little late (a late wake) and still have it played at its own moment.
  const LEAD_SECONDS = 0.05;
  // A comfortable level and a small speaker's gentle roll-off, as the desktop's sound.
  const LEVEL = 0.2;
  const LOW_PASS_HZ = 8000;

  class Speaker {
    constructor() {
      this.context = null;
      this.oscillator = null;
      this.gate = null;
      this.audioAtStart = 0;
      // The timeline as scheduled, replacements applied: [cycle, divisor] pairs.
      this.timeline = [];
    }

    // Must be called from the viewer's gesture: browsers let sound start only then.
    open() {
      if (this.context === null) {
        const AudioContextClass = window.AudioContext || window.webkitAudioContext;
        if (!AudioContextClass) return;
        const context = new AudioContextClass();
        const oscillator = context.createOscillator();
        oscillator.type = 'square';
        const gate = context.createGain();
        gate.gain.value = 0;
        const level = context.createGain();
        level.gain.value = LEVEL;
        const lowPass = context.createBiquadFilter();
        lowPass.type = 'lowpass';
        lowPass.frequency.value = LOW_PASS_HZ;
        lowPass.Q.value = Math.SQRT1_2;
        oscillator.connect(gate).connect(level).connect(lowPass).connect(context.destination);
        oscillator.start();
        this.context = context;
        this.oscillator = oscillator;
        this.gate = gate;
      }
      if (this.context.state !== 'running') this.context.resume().catch(() => {});
    }

    state() {
      return this.context === null ? 'none' : this.context.state;
    }

    // The show's time base starts at `startMs` of the page's clock.
    startShow(startMs) {
      this.timeline = [];
      if (this.context === null) return;
      this.silence();
      this.audioAtStart =
          this.context.currentTime + (startMs - performance.now()) / 1000 + LEAD_SECONDS;
    }

    change(at, divisor) {
      const timeline = this.timeline;
      while (timeline.length > 0 && timeline[timeline.length - 1][0] >= at) timeline.pop();
      timeline.push([at, divisor]);
      if (this.context === null) return;
      this.schedule(this.audioTime(at), divisor);
    }

    audioTime(at) {
      return this.audioAtStart + at / GENERATOR_CLOCK_HZ;
    }

    // The show was held up for longer than the sound's lead: from cycle `fromCycle` on its time
    // base starts at `startMs` of the page's clock. What was scheduled from there on is played
    // that much later, with silence for the hold-up.
    rebase(startMs, fromCycle) {
      if (this.context === null) return;
      const cut = Math.max(this.audioTime(fromCycle), this.context.currentTime);
      this.audioAtStart =
          this.context.currentTime + (startMs - performance.now()) / 1000 + LEAD_SECONDS;
      this.schedule(cut, 0);
      const timeline = this.timeline;
      let i = timeline.length;
      while (i > 0 && timeline[i - 1][0] > fromCycle) --i;
      if (i > 0) this.schedule(this.audioTime(fromCycle), timeline[i - 1][1]);
      for (; i < timeline.length; ++i) {
        this.schedule(this.audioTime(timeline[i][0]), timeline[i][1]);
      }
    }

    // From audio time `at` on (at once, when that has passed), the tone of `divisor`, replacing
    // whatever was scheduled from then on.
    schedule(at, divisor) {
      const time = Math.max(at, this.context.currentTime);
      const hz = divisor > 0 ? GENERATOR_CLOCK_HZ / divisor : 0;
      // Frequencies beyond half the sample rate cannot be played and are silence (the rests).
      const audible = hz > 0 && hz < this.context.sampleRate / 2;
      this.gate.gain.cancelScheduledValues(time);
      this.oscillator.frequency.cancelScheduledValues(time);
      if (audible) this.oscillator.frequency.setValueAtTime(hz, time);
      this.gate.gain.setValueAtTime(audible ? 1 : 0, time);
    }

    // Off at once, whatever was scheduled.
    silence() {
      if (this.context === null) return;
      const now = this.context.currentTime;
      this.gate.gain.cancelScheduledValues(now);
      this.oscillator.frequency.cancelScheduledValues(now);
      this.gate.gain.setValueAtTime(0, now);
    }
  }

  return Speaker;
})();
