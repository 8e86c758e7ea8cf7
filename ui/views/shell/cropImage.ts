// Crops a picture to a centred square of 64 px and encodes it as a PNG data URL.

export const ICON_SIZE = 64;
export const MAX_IMAGE_BYTES = 2_000_000;

export interface CropGeometry {
  width: number;
  height: number;
  x: number;
  y: number;
}

/** Scales the picture to cover the square and centres it; offsets are zero or negative. */
export function cropGeometry(width: number, height: number, size = ICON_SIZE): CropGeometry | null {
  if (!(width > 0) || !(height > 0)) return null;
  const scale = Math.max(size / width, size / height);
  const w = width * scale;
  const h = height * scale;
  return { width: w, height: h, x: (size - w) / 2, y: (size - h) / 2 };
}

/** Checks the file, then decodes and crops it; rejects with the editor's message. */
export async function cropImageFile(file: File): Promise<string> {
  if (!file.type.startsWith('image/')) throw new Error('Choose an image file.');
  if (file.size > MAX_IMAGE_BYTES) throw new Error('Image must be under 2 MB.');
  const url = URL.createObjectURL(file);
  try {
    const image = new Image();
    image.src = url;
    try {
      await image.decode();
    } catch {
      throw new Error('Could not read that image.');
    }
    const g = cropGeometry(image.naturalWidth, image.naturalHeight);
    if (!g) throw new Error('Could not read that image.');
    const canvas = document.createElement('canvas');
    canvas.width = ICON_SIZE;
    canvas.height = ICON_SIZE;
    const context = canvas.getContext('2d');
    if (!context) throw new Error('Could not read that image.');
    context.drawImage(image, g.x, g.y, g.width, g.height);
    return canvas.toDataURL('image/png');
  } finally {
    URL.revokeObjectURL(url);
  }
}
