int main()
{
  int b=0; int x=7;
  if (b > 0 && x%b == 1) { x=1; }
  while (x%b > 0) { x=x-1; }
}
