'use strict';
// The show's five data files as the page checks them before it offers the show: a file the
// server answers with that is not the show's own (a web page a server gives for any address it
// does not have, a file cut short or of another kind) is named before the start, rather than
// ending the show with a report once the show reads it.
var VeldorinDataFiles = (function () {
  const NAMES = ['VELD1.GFX', 'VELD2.GFX', 'VELDV1.PAL', 'VELDV2.PAL', 'VELDV3.PAL'];
  // A picture file: the marker 0xFD, segment, offset and the length of the data after these 7
  // bytes; the data begins with an image block's width in bits and its height.
  const PICTURE_HEADER_BYTES = 7;
  const PICTURE_MARKER = 0xfd;
  const BLOCK_HEADER_BYTES = 4;
  // A palette file: 6 bytes the show skips, then 256 colours of three 16-bit components.
  const PALETTE_BYTES = 6 + 256 * 3 * 2;
  // Files written by old tools may end in one end-of-file byte.
  const END_OF_FILE = 0x1a;

  function word(bytes, at) {
    return bytes[at] | (bytes[at + 1] << 8);
  }

  function sizeFits(bytes, size) {
    return bytes.length === size || (bytes.length === size + 1 && bytes[size] === END_OF_FILE);
  }

  function pictureFits(bytes) {
    if (bytes.length < PICTURE_HEADER_BYTES + BLOCK_HEADER_BYTES) return false;
    if (bytes[0] !== PICTURE_MARKER) return false;
    const length = word(bytes, 5);
    if (!sizeFits(bytes, PICTURE_HEADER_BYTES + length)) return false;
    const widthBits = word(bytes, PICTURE_HEADER_BYTES);
    const height = word(bytes, PICTURE_HEADER_BYTES + 2);
    return widthBits % 8 === 0 && BLOCK_HEADER_BYTES + (widthBits / 8) * height <= length;
  }

  function looksLikeText(bytes) {
    const start = new TextDecoder().decode(bytes.subarray(0, 256)).trimStart().toLowerCase();
    return start.startsWith('<');
  }

  // Why `bytes`, answered for the file `name`, is not that file; null when it fits.
  function problem(name, bytes, contentType) {
    const fits = name.endsWith('.GFX') ? pictureFits(bytes) : sizeFits(bytes, PALETTE_BYTES);
    if (fits) return null;
    let what;
    if (/html/i.test(contentType || '') || looksLikeText(bytes)) {
      what = 'the server answered with a web page';
    } else if (bytes.length === 0) {
      what = 'it is empty';
    } else {
      what = bytes.length + ' bytes, not a ' + (name.endsWith('.GFX') ? 'picture' : 'palette') +
             ' file';
    }
    return name + ' on the server is not the show\'s data file (' + what + ')';
  }

  return { NAMES, problem };
})();
