'use strict';
// The page's keys as the show's key translation expects them: the HID usage of the key's
// position on the keyboard (KeyboardEvent.code names the position, whatever the layout), the
// modifiers, and the letter the layout puts on the key.
var VeldorinKeys = (function () {
  const USAGE_BY_CODE = new Map([
    ['Enter', 0x28], ['Escape', 0x29], ['Backspace', 0x2a], ['Tab', 0x2b], ['Space', 0x2c],
    ['Minus', 0x2d], ['Equal', 0x2e], ['BracketLeft', 0x2f], ['BracketRight', 0x30],
    ['Backslash', 0x31], ['IntlHash', 0x32], ['Semicolon', 0x33], ['Quote', 0x34],
    ['Backquote', 0x35], ['Comma', 0x36], ['Period', 0x37], ['Slash', 0x38], ['CapsLock', 0x39],
    ['PrintScreen', 0x46], ['ScrollLock', 0x47], ['Pause', 0x48], ['Insert', 0x49],
    ['Home', 0x4a], ['PageUp', 0x4b], ['Delete', 0x4c], ['End', 0x4d], ['PageDown', 0x4e],
    ['ArrowRight', 0x4f], ['ArrowLeft', 0x50], ['ArrowDown', 0x51], ['ArrowUp', 0x52],
    ['NumLock', 0x53], ['NumpadDivide', 0x54], ['NumpadMultiply', 0x55],
    ['NumpadSubtract', 0x56], ['NumpadAdd', 0x57], ['NumpadEnter', 0x58], ['Numpad0', 0x62],
    ['NumpadDecimal', 0x63], ['IntlBackslash', 0x64],
    ['ControlLeft', 0xe0], ['ShiftLeft', 0xe1], ['AltLeft', 0xe2], ['MetaLeft', 0xe3],
    ['ControlRight', 0xe4], ['ShiftRight', 0xe5], ['AltRight', 0xe6], ['MetaRight', 0xe7],
  ]);
  for (let i = 0; i < 26; ++i) USAGE_BY_CODE.set('Key' + String.fromCharCode(65 + i), 0x04 + i);
  for (let i = 1; i <= 9; ++i) {
    USAGE_BY_CODE.set('Digit' + i, 0x1d + i);
    USAGE_BY_CODE.set('Numpad' + i, 0x58 + i);
  }
  USAGE_BY_CODE.set('Digit0', 0x27);
  for (let i = 1; i <= 12; ++i) USAGE_BY_CODE.set('F' + i, 0x39 + i);

  const SHIFT = 1;
  const CTRL = 2;
  const ALT = 4;  // the left Alt only: the right one is the layout's AltGr and makes text
  const NUM_LOCK = 8;

  let leftAltDown = false;

  function usage(event) {
    return USAGE_BY_CODE.get(event.code) || 0;
  }

  function modifiers(event) {
    if (event.code === 'AltLeft') leftAltDown = event.type === 'keydown';
    if (!event.altKey) leftAltDown = false;
    let bits = 0;
    if (event.shiftKey) bits |= SHIFT;
    if (event.ctrlKey) bits |= CTRL;
    if (event.altKey && leftAltDown) bits |= ALT;
    if (event.getModifierState && event.getModifierState('NumLock')) bits |= NUM_LOCK;
    return bits;
  }

  // The lower-case letter on the key (what Ctrl turns into a control code), or 0.
  function letter(event) {
    const k = event.key;
    if (k.length === 1 && /[a-z]/i.test(k)) return k.toLowerCase().charCodeAt(0);
    return 0;
  }

  // The one character a key press types, as a code point, or -1 (a named key such as "Enter",
  // a dead key, or text still being composed).
  function character(event) {
    if (event.isComposing) return -1;
    const k = event.key;
    const cp = k.codePointAt(0);
    if (cp === undefined || k.length !== String.fromCodePoint(cp).length) return -1;
    return cp;
  }

  function keyUp(event) {
    if (event.code === 'AltLeft') leftAltDown = false;
  }

  return { usage, modifiers, letter, character, keyUp };
})();
