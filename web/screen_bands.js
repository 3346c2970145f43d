'use strict';
// The picture on the page: the 320 x 200 screen as a stack of canvases, each a band of rows, laid
// edge to edge in one box and scaled by the page's style. A frame that changes a few rows redraws
// only the bands that hold them, and the browser composites again only those bands: a canvas is
// one layer, which the compositors take as wholly changed whenever anything on it is drawn.
var VeldorinScreen = (function () {
  // Rows to a band: a band of a few rows costs its own layer, a tall one redraws rows that did
  // not change.
  const BAND_ROWS = 25;

  class Screen {
    // Fills `box` (an element the page places and sizes) with the bands of a width x height
    // screen; `label` is what the picture is called for the ones who cannot see it.
    constructor(box, width, height, label) {
      this.width = width;
      this.height = height;
      this.bands = [];
      box.setAttribute('role', 'img');
      box.setAttribute('aria-label', label);
      for (let top = 0; top < height; top += BAND_ROWS) {
        const rows = Math.min(BAND_ROWS, height - top);
        const canvas = document.createElement('canvas');
        canvas.width = width;
        canvas.height = rows;
        canvas.style.top = (100 * top) / height + '%';
        canvas.style.height = (100 * rows) / height + '%';
        box.appendChild(canvas);
        this.bands.push({ top, rows, context: canvas.getContext('2d', { alpha: false }) });
      }
      this.image = this.bands[0].context.createImageData(width, height);
      // The whole screen's pixels as 0xAABBGGRR words: the page writes rows here, then puts them.
      this.words = new Uint32Array(this.image.data.buffer);
    }

    // Puts rows `first` to `last` of `words` on the bands; a band with no row of `changed` (a
    // flag per row; all rows when it is null) in that range is left as it is.
    put(first, last, changed = null) {
      for (const band of this.bands) {
        let from = Math.max(first, band.top);
        let to = Math.min(last, band.top + band.rows - 1);
        if (changed !== null) {
          while (from <= to && !changed[from]) ++from;
          while (to >= from && !changed[to]) --to;
        }
        if (from > to) continue;
        band.context.putImageData(this.image, 0, -band.top, 0, from, this.width, to - from + 1);
      }
    }

    // What the bands show, as red, green and blue of each pixel, row after row.
    rgb() {
      const out = [];
      for (const band of this.bands) {
        const rgba = band.context.getImageData(0, 0, this.width, band.rows).data;
        for (let p = 0; p < rgba.length; p += 4) out.push(rgba[p], rgba[p + 1], rgba[p + 2]);
      }
      return out;
    }
  }

  return Screen;
})();
