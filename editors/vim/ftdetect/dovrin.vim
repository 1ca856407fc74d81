" Dovrin scripts, in Vim and Neovim. A .BAS or .bas file is a Dovrin script
" - when its first line carries the marker as the shell reads it: Vyro_file as the second word
"   of the line (words part at blanks and commas), or as its only word;
" - or, without the marker, when it lies in a folder named desk (a drive's desk), or when it
"   is new or empty and its extension is BAS in capitals, as the shell lists its files.
" Any other .bas file keeps the filetype Vim gives it (basic, say). A file that gets the
" marker later becomes a script when it is written. The filetype is set, not offered, as Vim
" has already given .bas files its own by then.
function! s:HasMarker() abort
  let l:first = getline(1)
  return l:first =~# '^[ ,]*[^ ,]\+[ ,]\+Vyro_file\%([ ,]\|\r\=$\)'
        \ || l:first =~# '^[ ,]*Vyro_file[ ,]*\r\=$'
endfunction

function! s:Detect() abort
  if s:HasMarker()
        \ || expand('<afile>:p:h:t') ==? 'desk'
        \ || (expand('<afile>:e') ==# 'BAS' && line('$') == 1 && getline(1) ==# '')
    set filetype=dovrin
  endif
endfunction

autocmd BufRead,BufNewFile *.[Bb][Aa][Ss] call s:Detect()
autocmd BufWritePost *.[Bb][Aa][Ss] if &filetype !=# 'dovrin' && s:HasMarker()
      \ | set filetype=dovrin | endif
