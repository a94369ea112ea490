/* Linked into a program whose relative relocations are packed (DT_RELR, cmake/CodeLayout.cmake).
 * A C library that does not apply DT_RELR would start such a program with its pointers
 * unrelocated. glibc 2.36 and later refuse to start it unless it needs the version
 * GLIBC_ABI_DT_RELR, and older ones refuse a program that needs a version they lack: this weak
 * reference to that version's symbol is what makes the linker record the need (newer linkers
 * add it by themselves). Nothing reads the symbol. */
__asm__(".symver ds_dt_relr_need, GLIBC_ABI_DT_RELR@GLIBC_ABI_DT_RELR");
extern char ds_dt_relr_need[] __attribute__((weak));
void* ds_dt_relr_keep(void);
void* ds_dt_relr_keep(void) { return ds_dt_relr_need; }
