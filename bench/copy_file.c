/* The file work of a conversion and nothing else: starts, copies a small input file to an
   output file (created or emptied), prints one line. The yardstick for palvex on icons. */
#include <stdio.h>

int main(int argc, char* argv[]) {
  if (argc != 3) return 2;
  FILE* in = fopen(argv[1], "rb");
  if (in == NULL) return 1;
  char block[4096];
  const size_t size = fread(block, 1, sizeof block, in);
  fclose(in);
  FILE* out = fopen(argv[2], "w");
  if (out == NULL) return 1;
  fwrite(block, 1, size, out);
  if (fclose(out) != 0) return 1;
  printf("Copy %s -> %s\n", argv[1], argv[2]);
  return 0;
}
