" Vim syntax file for Dovrin scripts. The statement words between the two marker lines are
" generated from the shell's keyword table; a test checks that they match it.
if exists('b:current_syntax')
  finish
endif

" Keywords hold dots and dollars (play.nokia, inkey$); variables end in % or $.
setlocal iskeyword=a-z,A-Z,48-57,_,.,$,%
" The shell compares keywords exactly: lower case only.
syntax case match

" keywords begin
syntax keyword dovrinStatement rem dim let if end_if goto end
syntax keyword dovrinStatement circle pset line cls wait screen paint
syntax keyword dovrinStatement print input inkey$ sleep locate
syntax keyword dovrinStatement beep sound play play.nokia playwav
syntax keyword dovrinStatement newwin system currdrive currpath copyfile driveready numdrives dir
syntax keyword dovrinStatement do loop for next gosub return
" keywords end

syntax match dovrinComment "^\s*\(' \|rem\>\).*$"
syntax match dovrinMarker "\<Vyro_file\>" contained containedin=dovrinComment
syntax match dovrinLabel "^[^ ,\t]\+$"
syntax match dovrinVariable "\<[A-Za-z_][A-Za-z0-9_]*[%$]"
syntax match dovrinNumber "\<-\?\d\+\(\.\d*\)\?\([eEdD][-+]\?\d\+\)\?\>"
syntax match dovrinNumber "&[hH][0-9a-fA-F]\+\>"
syntax region dovrinString start=+"+ end=+"+ oneline
syntax match dovrinTabIndent "^\t\+"

highlight default link dovrinStatement Statement
highlight default link dovrinComment Comment
highlight default link dovrinMarker PreProc
highlight default link dovrinLabel Label
highlight default link dovrinVariable Identifier
highlight default link dovrinNumber Number
highlight default link dovrinString String
highlight default link dovrinTabIndent Error

let b:current_syntax = 'dovrin'
