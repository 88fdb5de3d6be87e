# Calls a stdcall function the way a Windows host does, and reports whether it kept the convention.
#
#   uint32_t stdcall_call(const void* fn, const uint32_t* slots, int count, int32_t* bytes_left,
#                         uint32_t* clobbered)
#
# The arguments are pushed from the last to the first on a stack that is 4 bytes off a 16-byte boundary, as a
# host's stack may be. Afterwards *bytes_left is what the callee left of them on the stack (negative: it took
# more), and *clobbered has bit 0, 1, 2, 3 set when it did not keep ebx, esi, edi, ebp.
    .text
    .globl stdcall_call
    .type stdcall_call, @function
stdcall_call:
    push %ebp
    mov %esp, %ebp
    push %ebx
    push %esi
    push %edi
    mov %ebp, saved_frame

    mov 12(%ebp), %esi          # slots
    mov 16(%ebp), %ecx          # count
    lea 64(,%ecx,4), %eax
    mov %esp, %edx
    sub %eax, %edx
    and $-16, %edx
    add $4, %edx                # the first argument, 4 bytes off the boundary
    lea (%edx,%ecx,4), %eax
    mov %eax, expected_esp

    xor %eax, %eax
1:  cmp %ecx, %eax
    jae 2f
    mov (%esi,%eax,4), %ebx
    mov %ebx, (%edx,%eax,4)
    inc %eax
    jmp 1b

2:  mov 8(%ebp), %eax           # fn
    mov %edx, %esp
    mov $0x0b0b0b0b, %ebx
    mov $0x05050505, %esi
    mov $0x0d0d0d0d, %edi
    mov $0x0e0e0e0e, %ebp
    call *%eax

    xor %ecx, %ecx
    cmp $0x0b0b0b0b, %ebx
    je 3f
    or $1, %ecx
3:  cmp $0x05050505, %esi
    je 4f
    or $2, %ecx
4:  cmp $0x0d0d0d0d, %edi
    je 5f
    or $4, %ecx
5:  cmp $0x0e0e0e0e, %ebp
    je 6f
    or $8, %ecx
6:  mov expected_esp, %edx
    sub %esp, %edx
    mov saved_frame, %ebp
    mov 20(%ebp), %ebx
    mov %edx, (%ebx)
    mov 24(%ebp), %ebx
    mov %ecx, (%ebx)
    lea -12(%ebp), %esp
    pop %edi
    pop %esi
    pop %ebx
    pop %ebp
    ret
    .size stdcall_call, .-stdcall_call

    .bss
    .align 4
saved_frame:  .long 0
expected_esp: .long 0
    .section .note.GNU-stack,"",@progbits
