// The Kelvarn server's operations. The server is not part of these programs: every operation
// answers at once with its fixed value, and the callers rely on exactly these answers. The
// fixed-field wrappers return the status both as their result and in their last argument.
#pragma once
#include <cstdint>

#include "base/fstr.h"

// The connection stub: the non-fatal error "No Kelvarn database connection available.", the
// answer (capacity cap) left empty, -1.
int32_t kl_no_connection(char* answer, int32_t cap);

// Whether a name is a layer the server manages: 0 (never).
int32_t kl_is_layer(const char* name, int32_t kind);
int32_t KL_ISLAYER_F(Fstr name, int32_t& kind, int32_t& status);
// A name's place on the server: the pair (0, 0) and an empty text, 0; -17 when the pair or the
// text area is missing.
int32_t kl_server_lookup(const char* name, int32_t a, int32_t b, int32_t* pair, char* text, int32_t size);
int32_t KL_LOOKUP_F(Fstr name, const int32_t& a, const int32_t& b, int32_t* pair, Fstr text, int32_t& status);
// A name resolved by the server: -1 (the texts left empty).
int32_t kl_server_resolve(const char* name, char* text1, int32_t size1, char* text2, int32_t size2);

// The remaining operations, by number: 0, except op6 (1) and op13 (nothing); the text answers
// are empty; -17 when a required name or answer area is missing.
int32_t kl_server_op1(const char* n1, const char* n2, const char* n3, const char* n4, int32_t a, int32_t b);
int32_t kl_server_op2(const char* name);
int32_t kl_server_op3(const char* name);
int32_t kl_server_op4(const char* n1, const char* n2, const char* n3, int32_t a, int32_t b, char* text, int32_t size);
int32_t kl_server_op5(const char* name, int32_t a, int32_t b);
int32_t kl_server_op6(int32_t a, int32_t b, char* text, int32_t size);
int32_t kl_server_op7();
int32_t kl_server_op8(const char* name);
int32_t kl_server_op9(const char* name, int32_t a);
int32_t kl_server_op10();
// Three empty texts and the number given in `out`.
int32_t kl_server_op11(const char* name, int32_t n, char* t1, int32_t s1, char* t2, int32_t s2, char* t3, int32_t s3,
                       int32_t* out);
int32_t kl_server_op12(const char* n1, const char* n2, const char* n3, int32_t n, char* text, int32_t size);
void kl_server_op13(int32_t n);

int32_t KL_SERVER_OP1_F(Fstr n1, Fstr n2, Fstr n3, Fstr n4, const int32_t& a, const int32_t& b, int32_t& status);
int32_t KL_SERVER_OP2_F(Fstr name, int32_t& status);
int32_t KL_SERVER_OP3_F(Fstr name, int32_t& status);
int32_t KL_SERVER_OP4_F(Fstr n1, Fstr n2, Fstr n3, const int32_t& a, const int32_t& b, Fstr text, int32_t& status);
int32_t KL_SERVER_OP5_F(Fstr name, const int32_t& a, const int32_t& b, int32_t& status);
int32_t KL_SERVER_OP6_F(const int32_t& a, const int32_t& b, Fstr text, int32_t& status);
int32_t KL_SERVER_OP7_F(int32_t& status);
int32_t KL_SERVER_OP8_F(Fstr name, int32_t& status);
int32_t KL_SERVER_OP9_F(Fstr name, const int32_t& a, int32_t& status);
int32_t KL_SERVER_OP10_F(int32_t& status);
int32_t KL_SERVER_OP11_F(Fstr name, const int32_t& n, Fstr t1, Fstr t2, Fstr t3, int32_t& out, int32_t& status);
int32_t KL_SERVER_OP12_F(Fstr n1, Fstr n2, Fstr n3, const int32_t& n, Fstr text, int32_t& status);
void KL_SERVER_OP13_F(const int32_t& n);

// The layer-name resolution of the lock entries: a Kelvarn layer "database.library.layer" (one
// leading "." dropped, lower-cased) whose database is defined gives its three parts and status
// 0; any other name needs no lock: status 1 (parts blank). A part longer than its field: -1.
void KL_LAYER_PARTS_F(Fstr name, Fstr database, Fstr library, Fstr layer, const int32_t& kind, int32_t& status);
