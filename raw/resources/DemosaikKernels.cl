// The accelerated demosaic: one work item per pixel of an image of ushort4 (channel = colour
// code), rows in stored order. Median and InterpolateBorder read the copy of the image that the
// host places right after it (element width * height on), made just before they run.

inline int Colour(uint pattern, int x, int y) { return (int)((pattern >> ((((y << 1) & 14) + (x & 1)) << 1)) & 3); }
inline int Clamp16(int v) { return clamp(v, 0, 65535); }
inline int Channel(ushort4 p, int k) { return k == 0 ? p.x : (k == 1 ? p.y : (k == 2 ? p.z : p.w)); }

// The stripe rule or the two middle values of four, halved. Stripes: a and d along one line,
// b and c along the other.
inline int Estimate(int a, int d, int b, int c) {
  const int s = a + b + c + d, m = s >> 2;
  if ((a > m && d > m && b < m && c < m) || (a < m && d < m && b > m && c > m))
    return (abs(a - d) < abs(b - c) ? a + d : b + c) >> 1;
  return (s - min(min(a, b), min(c, d)) - max(max(a, b), max(c, d))) >> 1;
}

__kernel void ColorBalance(__global ushort4* image, int width, int height, float4 multipliers) {
  const int x = get_global_id(0), y = get_global_id(1);
  if (x >= width || y >= height) return;
  const int i = y * width + x;
  image[i] = convert_ushort4_sat_rtz(convert_float4(image[i]) * multipliers);
}

// The red or blue site of (x, y) and its cross: own sample T, the greens N, S, W, E beside it and
// the same colour N2, S2, W2, E2 two steps away. False for other sites and the two-pixel margin.
typedef struct {
  int i, k, T, N, S, W, E, N2, S2, W2, E2;
} Cross;

inline bool LoadCross(__global const ushort4* image, int width, int height, uint pattern, Cross* c) {
  const int x = get_global_id(0), y = get_global_id(1);
  if (x >= width || y >= height || x < 2 || y < 2 || x >= width - 2 || y >= height - 2) return false;
  const int k = Colour(pattern, x, y);
  if (k != 0 && k != 2) return false;
  const int i = y * width + x;
  c->i = i;
  c->k = k;
  c->T = Channel(image[i], k);
  c->N = image[i - width].y;
  c->S = image[i + width].y;
  c->W = image[i - 1].y;
  c->E = image[i + 1].y;
  c->N2 = Channel(image[i - 2 * width], k);
  c->S2 = Channel(image[i + 2 * width], k);
  c->W2 = Channel(image[i - 2], k);
  c->E2 = Channel(image[i + 2], k);
  return true;
}

__kernel void InterpolateGreen(__global ushort4* image, int width, int height, uint pattern) {
  Cross c;
  if (!LoadCross(image, width, height, pattern, &c)) return;
  const int i = c.i, T = c.T, N = c.N, S = c.S, W = c.W, E = c.E, N2 = c.N2, S2 = c.S2, W2 = c.W2, E2 = c.E2;
  const int dh = abs(W - E) + abs(2 * T - W2 - E2), dv = abs(N - S) + abs(2 * T - N2 - S2);
  int g;
  if (dh < dv)
    g = ((W + E) >> 1) + ((2 * T - W2 - E2) >> 1);
  else if (dh > dv)
    g = ((N + S) >> 1) + ((2 * T - N2 - S2) >> 1);
  else
    g = ((N + S + W + E) >> 2) + ((4 * T - N2 - S2 - W2 - E2) >> 3);
  image[i].y = (ushort)Clamp16(g);
}

__kernel void InterpolateInterpolateRedAtBlueBlueAtRed(__global ushort4* image, int width, int height, uint pattern) {
  const int x = get_global_id(0), y = get_global_id(1);
  if (x >= width || y >= height || x < 1 || y < 1 || x >= width - 1 || y >= height - 1) return;
  const int k = Colour(pattern, x, y);
  if (k != 0 && k != 2) return;
  const int i = y * width + x;
  const int t = k == 2 ? 0 : 2;
  const ushort4 a = image[i - width - 1], b = image[i - width + 1], d = image[i + width - 1], e = image[i + width + 1];
  const int v = Estimate(a.y - Channel(a, t), e.y - Channel(e, t), b.y - Channel(b, t), d.y - Channel(d, t));
  const int out = Clamp16(image[i].y - v);
  if (t == 0)
    image[i].x = (ushort)out;
  else
    image[i].z = (ushort)out;
}

__kernel void InterpolateRedAndBlueAtGreen(__global ushort4* image, int width, int height, uint pattern) {
  const int x = get_global_id(0), y = get_global_id(1);
  if (x >= width || y >= height || x < 1 || y < 1 || x >= width - 1 || y >= height - 1) return;
  if (Colour(pattern, x, y) != 1) return;
  const int i = y * width + x;
  const ushort4 n = image[i - width], s = image[i + width], w = image[i - 1], e = image[i + 1];
  const int g = image[i].y;
  const int blue = Estimate(n.y - n.z, s.y - s.z, w.y - w.z, e.y - e.z);
  image[i].z = (ushort)Clamp16(g - blue);
  const int red = Estimate(n.y - n.x, s.y - s.x, w.y - w.x, e.y - e.x);
  image[i].x = (ushort)Clamp16(g - red);
}

__kernel void EnhanceGreen(__global ushort4* image, int width, int height, uint pattern) {
  Cross c;
  if (!LoadCross(image, width, height, pattern, &c)) return;
  const int i = c.i, k = c.k, T = c.T, N = c.N, S = c.S, W = c.W, E = c.E, N2 = c.N2, S2 = c.S2, W2 = c.W2, E2 = c.E2;
  const ushort4 pn = image[i - width], ps = image[i + width], pw = image[i - 1], pe = image[i + 1];
  const int gN = N + ((T - N2) >> 1), gS = S + ((T - S2) >> 1), gW = W + ((T - W2) >> 1), gE = E + ((T - E2) >> 1);
  const float wN = 1.0f / (1 + abs(N2 - T) + abs(N - S) + abs(Channel(pn, k) - T));
  const float wS = 1.0f / (1 + abs(S2 - T) + abs(N - S) + abs(Channel(ps, k) - T));
  const float wW = 1.0f / (1 + abs(W2 - T) + abs(W - E) + abs(Channel(pw, k) - T));
  const float wE = 1.0f / (1 + abs(E2 - T) + abs(W - E) + abs(Channel(pe, k) - T));
  const float g = (gN * wN + gS * wS + gW * wW + gE * wE) / (wN + wS + wW + wE);
  image[i].y = convert_ushort_sat_rtz(g);
}

inline int Median9(int v[9]) {
  for (int a = 1; a < 9; ++a)
    for (int b = a; b > 0 && v[b - 1] > v[b]; --b) {
      const int t = v[b];
      v[b] = v[b - 1];
      v[b - 1] = t;
    }
  return v[4];
}

__kernel void Median(__global ushort4* image, int width, int height, uint pattern) {
  const int x = get_global_id(0), y = get_global_id(1);
  if (x >= width || y >= height || x < 3 || y < 3 || x >= width - 3 || y >= height - 3) return;
  __global const ushort4* before = image + width * height;
  int r[9], b[9], n = 0;
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx, ++n) {
      const ushort4 p = before[(y + dy) * width + x + dx];
      r[n] = p.y - p.x;
      b[n] = p.y - p.z;
    }
  const int i = y * width + x;
  const int g = before[i].y, mr = Median9(r), mb = Median9(b);
  const int red = Clamp16(g - mr), blue = Clamp16(g - mb);
  image[i].x = (ushort)red;
  image[i].z = (ushort)blue;
  image[i].y = (ushort)Clamp16((red + blue + mr + mb) >> 1);
}

__kernel void InterpolateBorder(__global ushort4* image, int width, int height, uint pattern) {
  const int x = get_global_id(0), y = get_global_id(1);
  if (x >= width || y >= height) return;
  if (x >= 3 && x < width - 3 && y >= 3 && y < height - 3) return;
  __global const ushort4* before = image + width * height;
  float sum[3] = {0.0f, 0.0f, 0.0f};
  int count[3] = {0, 0, 0};
  for (int yy = max(y - 1, 0); yy <= min(y + 1, height - 1); ++yy)
    for (int xx = max(x - 1, 0); xx <= min(x + 1, width - 1); ++xx) {
      const int k = Colour(pattern, xx, yy);
      if (k == 3) continue;
      sum[k] += (float)Channel(before[yy * width + xx], k);
      ++count[k];
    }
  const int i = y * width + x;
  if (count[0]) image[i].x = convert_ushort_sat_rtz(sum[0] / count[0]);
  if (count[1]) image[i].y = convert_ushort_sat_rtz(sum[1] / count[1]);
  if (count[2]) image[i].z = convert_ushort_sat_rtz(sum[2] / count[2]);
}
